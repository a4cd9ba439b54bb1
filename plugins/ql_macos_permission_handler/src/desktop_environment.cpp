/*
 * Supplies the desktop's own prompt, device check and settings opener, using a Qt dialog, Linux
 * device files and a GNOME program. The three parts share no state and look at the machine afresh
 * at each call. Where something is missing, the result is neutral: no answer, no device, or
 * nothing opened.
 */
#include "desktop_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ql::plugins {

void DialogPermissionPrompt::ask(MediaType type, std::function<void(std::optional<bool>)> answer)
{
    // A message box needs a QApplication. Without one, the answer is none and comes before ask()
    // returns.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning("No widget application: the permission prompt cannot be shown");
        answer(std::nullopt);
        return;
    }
    const QString device = type == MediaType::Video ? u"camera"_s : u"microphone"_s;
    auto* box = new QMessageBox(QMessageBox::Question, QCoreApplication::applicationName(),
                                u"%1 would like to access the %2."_s.arg(QCoreApplication::applicationName(), device));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* refuse = box->addButton(u"Don't Allow"_s, QMessageBox::RejectRole);
    QPushButton* allow = box->addButton(u"Allow"_s, QMessageBox::AcceptRole);
    // Refusal is both the default and the escape choice, so Escape or closing the window counts as
    // "Don't Allow".
    box->setDefaultButton(refuse);
    box->setEscapeButton(refuse);
    // The QPointer turns null if the button is destroyed first, which then reads as a refusal.
    QObject::connect(box, &QMessageBox::finished, box, [box, allow = QPointer<QPushButton>(allow), answer = std::move(answer)] {
        answer(allow && box->clickedButton() == allow);
    });
    box->open();
}

bool LinuxCaptureDevices::hasDevice(MediaType type) const
{
    // Device nodes such as /dev/video0 are listed only with the System filter.
    if (type == MediaType::Video)
        return !QDir(u"/dev"_s).entryList({u"video*"_s}, QDir::System).isEmpty();
    // ALSA marks each recording device in this list with "capture"; without the file, no
    // microphone is reported.
    QFile pcm(u"/proc/asound/pcm"_s);
    if (!pcm.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    return pcm.readAll().contains("capture");
}

void DesktopPrivacySettingsOpener::openPrivacyPage(MediaType type)
{
    const QString program = QStandardPaths::findExecutable(u"gnome-control-center"_s);
    if (program.isEmpty())
        return;
    QProcess::startDetached(program, {type == MediaType::Video ? u"camera"_s : u"microphone"_s});
}

} // namespace ql::plugins
