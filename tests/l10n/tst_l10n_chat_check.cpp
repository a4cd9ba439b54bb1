// The strings checker over a copy of the chat texts with one fault put in.
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace QL_FILE_SCOPE {

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

// The real texts are read but not written: faults go into a copy, so a failed run leaves this
// folder as it was.
const QString kChatTexts = QStringLiteral(QL_SOURCE_DIR "/App/strings/chat");

// Copies the .json files lying directly in `from`; subfolders and other file types stay behind. It
// stops at the first failure, which can leave `to` partly filled, so a false result makes the
// folder unfit for a check.
bool copyFolder(const QString& from, const QString& to)
{
    // QFile::copy does not create folders, so the target has to exist first. mkpath also succeeds
    // when it already does.
    if (!QDir().mkpath(to))
        return false;
    for (const QString& name : QDir(from).entryList({u"*.json"_s}, QDir::Files)) {
        // QFile::copy does not overwrite: a file of the same name already in `to` ends the copy
        // with false.
        if (!QFile::copy(from + u'/' + name, to + u'/' + name))
            return false;
    }
    return true;
}

// Sets `key` in a locale file to `value`, or removes it when `value` is null.
void edit(const QString& path, const std::string& key, const Json& value)
{
    // ordered_json keeps the keys in file order, so the edit changes one entry and leaves the rest
    // in place. A key that was not there before lands at the end.
    Json file;
    {
        // The inner scope closes the reader before the same path is opened for writing and
        // truncated.
        std::ifstream in(path.toStdString());
        file = Json::parse(in);
    }
    if (value.is_null())
        file.erase(key);
    else
        file[key] = value;
    // The temporary stream is flushed and closed at the end of this statement, so a checker
    // started afterwards reads the whole file.
    std::ofstream(path.toStdString()) << file.dump(2);
}

// The default -1 stands for a run that did not finish. It equals neither the 0 nor the 1 that the
// tests expect, so such a run fails both of them.
struct Result {
    int exitCode = -1;
    QString errors;
};

Result check(const QString& folder)
{
    QProcess process;
    process.start(QStringLiteral(QL_CHECK_STRINGS), {folder});
    // False covers a checker that could not be started as well as one still running after 60
    // seconds.
    if (!process.waitForFinished(60000))
        return {};
    // Fault lines can quote texts outside ASCII, as the Arabic avatar row below expects, so the
    // bytes are decoded as UTF-8 before they are compared.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestChatStringsCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Baseline for the fault rows: exit code 1 after an edit says something about the edit only if
    // the unedited texts give 0.
    void chatTextsPass()
    {
        const Result result = check(kChatTexts);
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
    }

    void faultIsNamed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // empty: the key is removed
        QTest::addColumn<QString>("fault");
        QTest::newRow("missing key") << "de.json"
                                     << "leaveChat"
                                     << ""
                                     << "FAULT de.json: missing key leaveChat";
        QTest::newRow("variant misses its key") << "en_GB.json"
                                                << "deactivated"
                                                << ""
                                                << "FAULT en_GB.json: missing key deactivated";
        // English shows two numbers, as in "Read 2/5"; this text keeps the first and drops the
        // second.
        QTest::newRow("lost placeholder") << "fr.json"
                                          << "readX"
                                          << "Lu {readCount}"
                                          << "FAULT fr.json: readX: placeholders do not match English";
        QTest::newRow("extra placeholder") << "it.json"
                                           << "leaveChat"
                                           << "Abbandona {name}"
                                           << "FAULT it.json: leaveChat: placeholders do not match English";
        // English has a literal 99 here and no placeholder, so {maxCount} counts as one too many.
        QTest::newRow("the unshown maximum shown") << "nl.json"
                                                   << "selectUpToXPeople"
                                                   << "Selecteer maximaal {maxCount} personen."
                                                   << "FAULT nl.json: selectUpToXPeople: placeholders do not match English";
        QTest::newRow("en_GB with a fourth key") << "en_GB.json"
                                                 << "leaveChat"
                                                 << "Leave the chat"
                                                 << "FAULT en_GB.json: leaveChat is not one of the variant's own keys";
        QTest::newRow("zh_HK differs from zh_TW in a second key") << "zh_HK.json"
                                                                  << "close"
                                                                  << "關"
                                                                  << "FAULT zh_HK.json: close must copy the zh_TW text";
        QTest::newRow("select up to without 99") << "sv.json"
                                                 << "selectUpToXPeople"
                                                 << "Välj upp till 98 personer."
                                                 << "FAULT sv.json: selectUpToXPeople must keep \"99\"";
        QTest::newRow("ar avatar changed") << "ar.json"
                                           << "deactivatedUserAvatar"
                                           << "D/U"
                                           << "FAULT ar.json: deactivatedUserAvatar must be the fixed text \"د/أ\"";
        QTest::newRow("avatar changed elsewhere") << "ru.json"
                                                  << "deactivatedUserAvatar"
                                                  << "Д/П"
                                                  << "FAULT ru.json: deactivatedUserAvatar must keep the English text";
        QTest::newRow("feature name translated") << "fi.json"
                                                 << "chatHomePageNavigationLabel"
                                                 << "Suojattu chat"
                                                 << "FAULT fi.json: chatHomePageNavigationLabel must keep the English text";
        // The placeholder is intact and only the wording differs, so this row rests on the
        // fixed-text rule.
        QTest::newRow("fixed text changed") << "de.json"
                                            << "chatWithX"
                                            << "Chat mit {names}"
                                            << "FAULT de.json: chatWithX must be the fixed text \"Mit {names} chatten\"";
        // Same word, different case: the comparison with the fixed text has to be case-sensitive.
        QTest::newRow("capitals lost") << "da.json"
                                       << "participantsHeader"
                                       << "Deltagere"
                                       << "FAULT da.json: participantsHeader must be the fixed text \"DELTAGERE\"";
        // Both placeholders are present, so comparing them as a set would find nothing; their
        // order is what differs.
        QTest::newRow("values swapped") << "ko.json"
                                        << "changedNameToX"
                                        << "{chatName}: {changedBy} 님이 채팅 이름을 변경했습니다"
                                        << "FAULT ko.json: changedNameToX: placeholders are not in the order of English";
        QTest::newRow("time no longer first") << "tr.json"
                                              << "readAtX"
                                              << "Okundu: {time}"
                                              << "FAULT tr.json: readAtX must begin with {time}";
    }

    void faultIsNamed()
    {
        QFETCH(QString, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, fault);
        // Each row gets a new folder, removed when the function returns, so faults from different
        // rows do not add up.
        QTemporaryDir dir;
        const QString folder = dir.path() + u"/chat"_s;
        QVERIFY(copyFolder(kChatTexts, folder));
        // An empty value becomes a null Json, which edit() takes as a removal. A row therefore
        // cannot put in an empty text.
        edit(folder + u'/' + file, key.toStdString(), value.isEmpty() ? Json() : Json(value.toStdString()));
        const Result result = check(folder);
        QCOMPARE(result.exitCode, 1);
        // Looks for the expected line anywhere in the output, since one edit may break several
        // rules at once: the Dutch row, for example, also loses its 99.
        QVERIFY2(result.errors.contains(fault), qPrintable(result.errors));
    }
};

#include "tst_l10n_chat_check.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestChatStringsCheck)
