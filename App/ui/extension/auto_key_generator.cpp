/*
 * Builds control keys from a type and a label, taking both text forms of a type from one table
 * indexed by the enum's value.
 */
#include "ui/extension/auto_key_generator.h"

#include <QStringList>

#include <array>
#include <utility>

namespace ql {

namespace {

struct Names {
    const char16_t* name;
    const char16_t* kind;
};

// Entries stand in the order of `AutoWidgetType`. A new value needs its entry at the same
// position, or the types after it get the wrong texts.
constexpr std::array<Names, 14> kNames {{
    {u"button", u"Button"},
    {u"label", u"Label"},
    {u"radio", u"Radio"},
    {u"checkbox", u"CheckBox"},
    {u"image", u"Image"},
    {u"item", u"Item"},
    {u"icon", u"Icon"},
    {u"text", u"TextField"},
    {u"tab", u"Tab"},
    {u"menu_item", u"MenuItem"},
    {u"onOff", u"Switch"},
    {u"gesture", u"Gesture"},
    {u"disclosure", u"Disclosure"},
    {u"other", u"Other"},
}};

const Names& names(AutoWidgetType type)
{
    // `at` throws `std::out_of_range` for a value past the table's end.
    return kNames.at(static_cast<std::size_t>(type));
}

} // namespace

QString kindText(AutoWidgetType type)
{
    return QString::fromUtf16(names(type).kind);
}

QString toString(AutoWidgetType type)
{
    return QStringLiteral("AutoWidgetType.") + QString::fromUtf16(names(type).name);
}

QString AutoKeyGenerator::generateKey(AutoWidgetType type, const QString& label)
{
    QStringList words = label.split(u' ');
    for (QString& word : words)
        word = word.trimmed();
    // The type `text` with "First name" gives "Auto_TextField_First_name"; an empty label leaves
    // the key ending in "_".
    return QStringLiteral("Auto_") + kindText(type) + u'_' + words.join(u'_');
}

} // namespace ql
