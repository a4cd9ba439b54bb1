// Checks the locale files of strings folders, each against its own en.json and rules.json.
//
// Usage: check_strings <strings folder>...
// Prints the pending locales by name and every fault; exits with 1 when there is a fault. With more
// than one folder, each fault names the file with its folder ("chat/de.json").

#include "ql_localization/l10n_support.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

// Counts over all folders of the run; `main` derives the exit code from it.
int faults = 0;
// Set by `main` for each folder before anything is loaded: empty for a single folder, else the
// folder's name with a slash.
std::string folderPrefix;

// Only records and prints; the caller goes on, so that one run can list many faults.
void fault(const std::string& where, const std::string& what)
{
    ++faults;
    std::cerr << "FAULT " << folderPrefix << where << ": " << what << '\n';
}

// Every way to an empty result has already reported its fault, so callers just skip the file.
// `ordered_json` keeps the keys in file order, which is also the order in which faults are
// printed.
std::optional<Json> load(const std::filesystem::path& path)
{
    std::ifstream in(path);
    if (!in) {
        fault(path.filename().string(), "cannot be read");
        return std::nullopt;
    }
    try {
        Json value = Json::parse(in);
        // The checks look values up by key, which a JSON array or a bare value would not allow.
        if (!value.is_object()) {
            fault(path.filename().string(), "is not a JSON object");
            return std::nullopt;
        }
        return value;
    } catch (const std::exception& error) {
        fault(path.filename().string(), std::string("is not valid JSON: ") + error.what());
        return std::nullopt;
    }
}

// Placeholder names in the order they first appear.
std::vector<std::string> placeholderOrder(const std::string& text)
{
    // A name is made of letters, digits and underscores, so "{}" and "{two words}" are plain text.
    // "{name} sent {count} to {name}" gives name, count: a repeated name keeps its first place.
    static const std::regex pattern(R"(\{(\w+)\})");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        if (std::find(names.begin(), names.end(), (*it)[1].str()) == names.end())
            names.push_back((*it)[1].str());
    }
    return names;
}

// The same names without their order, for comparing which values a text shows.
std::set<std::string> placeholders(const std::string& text)
{
    const std::vector<std::string> names = placeholderOrder(text);
    return {names.begin(), names.end()};
}

// Counts without overlap, since each search starts behind the last match. `what` must not be
// empty, or the search would never advance.
size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

bool contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Anything but an array gives an empty list, so a rule left out of rules.json checks nothing. The
// items must be strings.
std::vector<std::string> strings(const Json& array)
{
    std::vector<std::string> out;
    if (array.is_array())
        for (const Json& item : array)
            out.push_back(item.get<std::string>());
    return out;
}

// Whether some count other than 1 (and other than 0 when a zero form takes it) falls into "one".
bool oneFormServesOtherCounts(const std::string& locale, bool hasZero)
{
    const QString name = QString::fromStdString(locale);
    // Tries the counts 0 to 1000 with the same selection function the app library offers. If it
    // puts 21 into "one" for a locale, a text such as "One message" would be wrong there, and the
    // search ends at 21.
    for (qint64 count = 0; count <= 1000; ++count) {
        if (count == 1 || (count == 0 && hasZero))
            continue;
        if (ql::l10n::selectPluralForm(name, count, hasZero) == ql::l10n::PluralForm::One)
            return true;
    }
    return false;
}

// Holds the tables of one strings folder and checks them in stages that build on each other.
// `checkEnglish` fills `keys` and `params`, `checkLocales` then fills `files`, and `checkRules`
// and `checkNotes` read all of these, so the calls must keep this order. `english` and `rules`
// have to be set first.
struct Checker {
    Json english;
    Json rules;
    // English text keys in file order, without the "@" metadata entries.
    std::vector<std::string> keys;
    // The parameters each key declares in its "@" entry. A lookup with `[]` for a key without
    // metadata gives an empty set, which means that no placeholder is allowed.
    std::map<std::string, std::set<std::string>> params;
    // The locale files that could be loaded, by locale; English is added after the others.
    std::map<std::string, Json> files;

    // Empty for a locale that is not a variant, which ends the search in `resolved`.
    std::string baseOf(const std::string& locale) const
    {
        const Json& variants = rules["variants"];
        return variants.contains(locale) ? variants[locale]["base"].get<std::string>() : std::string();
    }

    // Finds the text a locale ends up with: its own, or else that of its base language, and so on
    // up the chain. If a variant de_CH with base de lacks a key, the text of de is returned. Null
    // means that no file in the chain has it. The pointer leads into `files` and is valid as long
    // as that entry is unchanged.
    const Json* resolved(const std::string& locale, const std::string& key) const
    {
        const auto file = files.find(locale);
        if (file != files.end() && file->second.contains(key))
            return &file->second[key];
        const std::string base = baseOf(locale);
        return base.empty() ? nullptr : resolved(base, key);
    }

    void checkEnglish()
    {
        for (const auto& [key, value] : english.items()) {
            if (key.starts_with('@')) {
                // "@greeting" describes the key "greeting", so its declared parameters are stored
                // under the name without the "@".
                const std::string name = key.substr(1);
                if (!english.contains(name))
                    fault("en.json", "metadata " + key + " has no key");
                for (const auto& [param, type] : value["placeholders"].items())
                    params[name].insert(param);
                continue;
            }
            keys.push_back(key);
        }
        // A second pass, because a key's metadata may stand after its text and `params` is
        // complete only now.
        for (const std::string& key : keys) {
            const Json& value = english[key];
            std::set<std::string> used;
            if (value.is_object()) {
                if (!value.contains("one") || !value.contains("other"))
                    fault("en.json", key + " needs a one and an other form");
                // The count chooses the plural form, so it must be declared even where a form does
                // not show it.
                if (!params[key].contains("count"))
                    fault("en.json", key + " is plural but has no count placeholder");
                // The forms are taken together: "one" may leave out a parameter as long as another
                // form shows it.
                for (const auto& [form, text] : value.items())
                    for (const std::string& name : placeholders(text.get<std::string>()))
                        used.insert(name);
            } else {
                used = placeholders(value.get<std::string>());
            }
            // Parameters a key takes but no text shows (rules.json unshownParameters).
            for (const std::string& name : strings(rules.value("unshownParameters", Json::object()).value(key, Json::array()))) {
                if (!params[key].contains(name) || used.contains(name))
                    fault("en.json", key + ": unshown parameter " + name + " must be declared and not shown");
                // Counted as used, so that the comparison below holds for a parameter that is
                // declared but deliberately not shown.
                used.insert(name);
            }
            // Works both ways: "Hi {name}" fails if name is not declared, and also if a further
            // parameter is declared that the text never shows.
            if (used != params[key])
                fault("en.json", key + ": placeholders differ from its declared parameters");
        }
    }

    void checkText(const std::string& where, const std::string& key, const std::string& text, const std::string& englishText,
                   bool plural)
    {
        const std::set<std::string> names = placeholders(text);
        // A plural form may leave a value out, as "One message" does with the count, so only names
        // that are not declared are faults. A plain text must show exactly the names of the
        // English one.
        if (plural) {
            for (const std::string& name : names)
                if (!params[key].contains(name))
                    fault(where, key + ": unknown placeholder {" + name + "}");
        } else if (names != placeholders(englishText)) {
            fault(where, key + ": placeholders do not match English");
        }
        // "%s" is not matched by the placeholder pattern, so its occurrences are compared by
        // number.
        if (countOf(text, "%s") != countOf(englishText, "%s"))
            fault(where, key + ": \"%s\" does not match English");
        if (text.empty() && !englishText.empty())
            fault(where, key + ": empty text");
    }

    void checkValue(const std::string& locale, const std::string& key, const Json& value)
    {
        const std::string where = locale + ".json";
        const Json& en = english[key];
        // Nothing below can compare a plain text with a set of plural forms, so one fault is
        // enough.
        if (en.is_object() != value.is_object()) {
            fault(where, key + ": plural forms do not match English");
            return;
        }
        if (!en.is_object()) {
            if (!value.is_string()) {
                fault(where, key + ": not a text");
                return;
            }
            checkText(where, key, value.get<std::string>(), en.get<std::string>(), false);
            // A translation may move a value within its sentence, but never swap two values.
            const std::vector<std::string> order = placeholderOrder(value.get<std::string>());
            // Checked only when both texts show the same names, since a differing set has already
            // been reported by `checkText`. With English "{from} to {to}", a translation "{to}
            // after {from}" gives the order to, from and is a fault.
            if (rules.value("keepParameterOrder", false)
                && placeholders(value.get<std::string>()) == placeholders(en.get<std::string>())
                && order != placeholderOrder(en.get<std::string>()))
                fault(where, key + ": placeholders are not in the order of English");
            return;
        }
        // Two passes, one in each direction: the first finds forms English does not have, the
        // second finds English forms left out here.
        for (const auto& [form, text] : value.items())
            if (!en.contains(form) || !text.is_string())
                fault(where, key + ": form " + form + " is not one of English's");
        for (const auto& [form, text] : en.items())
            if (!value.contains(form))
                fault(where, key + ": form " + form + " is missing");
        // Forms already reported above are skipped, because they have no English text to compare
        // with or are not texts.
        for (const auto& [form, text] : value.items())
            if (en.contains(form) && text.is_string())
                checkText(where, key, text.get<std::string>(), en[form].get<std::string>(), true);
        // "other" stands for many different counts, so a text without the number would not tell
        // them apart.
        if (value.contains("other") && !placeholders(value["other"].get<std::string>()).contains("count"))
            fault(where, key + ": the other form must show the count");
        // With a zero form present, the count 0 does not reach "one" and is left out of the
        // question.
        if (value.contains("one") && oneFormServesOtherCounts(locale, value.contains("zero"))
            && !placeholders(value["one"].get<std::string>()).contains("count"))
            fault(where, key + ": the one form serves counts other than 1 here and must show the count");
    }

    void checkLocales(const std::filesystem::path& folder)
    {
        const std::vector<std::string> pending = strings(rules["pending"]);
        for (const std::string& locale : strings(rules["locales"])) {
            // English has been checked by `checkEnglish` and is the measure for the others.
            if (locale == "en")
                continue;
            std::optional<Json> file = load(folder / (locale + ".json"));
            if (!file)
                continue;
            // Stored before the checks and even when they find faults, because the later rules
            // look the texts up here.
            files[locale] = *file;
            const bool variant = rules["variants"].contains(locale);
            // A variant needs only the keys listed for it and takes the rest from its base; a full
            // locale must have every English key.
            const std::vector<std::string> own = variant ? strings(rules["variants"][locale]["keys"]) : keys;
            for (const auto& [key, value] : file->items()) {
                if (!english.contains(key) || key.starts_with('@'))
                    fault(locale + ".json", "unknown key " + key);
                else if (variant && !contains(own, key))
                    fault(locale + ".json", key + " is not one of the variant's own keys");
                else
                    checkValue(locale, key, value);
            }
            size_t missing = 0;
            for (const std::string& key : own) {
                if (file->contains(key))
                    continue;
                ++missing;
                // A pending locale may be incomplete; its missing keys are only counted, for the
                // line printed below.
                if (!contains(pending, locale))
                    fault(locale + ".json", "missing key " + key);
            }
            if (contains(pending, locale)) {
                // Keeps the pending list honest: once complete, a locale must leave it, so that a
                // key lost later is a fault again. With 10 keys of its own and 4 missing, the line
                // says "6 of 10 texts written".
                if (missing == 0)
                    fault("rules.json", locale + " is complete: take it off the pending list");
                else
                    std::cout << "pending: " << locale << " (" << own.size() - missing << " of " << own.size()
                              << " texts written)\n";
            }
        }
        // Lets `resolved` and the copy rules treat English like any other locale, for instance as
        // the base of a variant.
        files["en"] = english;
    }

    void checkRules()
    {
        const std::vector<std::string> locales = strings(rules["locales"]);
        for (const auto& [key, rule] : rules["sameAsEnglish"].items()) {
            const std::vector<std::string> list = strings(rule);
            for (const std::string& locale : locales) {
                const bool all = contains(list, "*");
                // A list holding "*" applies to all locales except those named with a minus: "*",
                // "-de" spares de alone. Without "*" it applies just to the locales it names.
                if (!(all ? !contains(list, "-" + locale) : contains(list, locale)))
                    continue;
                const Json* value = resolved(locale, key);
                // A text that resolves to nothing is passed over here; missing keys are the
                // business of `checkLocales`.
                if (value && *value != english[key])
                    fault(locale + ".json", key + " must keep the English text");
            }
        }
        // Both texts are compared within the same locale: where two keys share one wording, a
        // translation must not let them drift apart.
        for (const auto& [key, repeated] : rules["repeats"].items()) {
            for (const std::string& locale : locales) {
                const Json* a = resolved(locale, key);
                const Json* b = resolved(locale, repeated.get<std::string>());
                if (a && b && *a != *b)
                    fault(locale + ".json", key + " must repeat the text of " + repeated.get<std::string>());
            }
        }
        for (const Json& rule : rules["keepWords"]) {
            const std::string word = rule["word"];
            const std::vector<std::string> ruleKeys = strings(rule["keys"]);
            const std::vector<std::string> except = strings(rule.value("exceptLocales", Json::array()));
            for (const std::string& key : keys) {
                const bool all = contains(ruleKeys, "*");
                // With "*" the rule covers the keys whose English value contains the word;
                // otherwise it covers exactly the listed keys, whether or not English has the word
                // in them.
                if (all ? english[key].dump().find(word) == std::string::npos : !contains(ruleKeys, key))
                    continue;
                for (const std::string& locale : locales) {
                    const Json* value = resolved(locale, key);
                    // `dump` turns a plural value into one string, so the word has to appear in at
                    // least one form, not in each.
                    if (value && !contains(except, locale) && value->dump().find(word) == std::string::npos)
                        fault(locale + ".json", key + " must keep \"" + word + "\"");
                }
            }
        }
        // Keys whose line break belongs to the English table alone: every other locale writes them on one line.
        for (const std::string& key : strings(rules.value("englishOnlyLineBreaks", Json::array()))) {
            for (const std::string& locale : locales) {
                if (locale == "en")
                    continue;
                const Json* value = resolved(locale, key);
                // In the dumped JSON a line break is written as a backslash and an n, so those two
                // characters are searched for.
                if (value && value->dump().find("\\n") != std::string::npos)
                    fault(
                        locale + ".json",
                        key + " has no line break outside English (only the English text breaks this line: rules.json englishOnlyLineBreaks)");
            }
        }
        // Texts given for a locale: the file (or, for a variant, its base language) must hold exactly these.
        const Json fixedTexts = rules.value("fixedTexts", Json::object());
        // The rules are held in a named variable because `items` refers to the object it is called
        // on; a temporary would be gone before the loop ran.
        for (const auto& [locale, texts] : fixedTexts.items()) {
            for (const auto& [key, text] : texts.items()) {
                // Null for an unlisted locale, an unknown key, or a text that neither the locale
                // nor its base has. Each of these is reported against rules.json, so that a
                // mistyped rule does not pass unnoticed.
                const Json* value = contains(locales, locale) && english.contains(key) ? resolved(locale, key) : nullptr;
                if (!value)
                    fault("rules.json", "fixed text " + locale + " " + key + " names no text");
                else if (*value != text)
                    fault(locale + ".json", key + " must be the fixed text " + text.dump());
            }
        }
        // Keys whose sentence begins with their value in the listed locales.
        const Json parameterFirst = rules.value("parameterFirst", Json::object());
        for (const auto& [key, list] : parameterFirst.items()) {
            const std::vector<std::string> order = english.contains(key) && english[key].is_string()
                                                       ? placeholderOrder(english[key].get<std::string>())
                                                       : std::vector<std::string>();
            // The rule needs a plain English text with at least one placeholder, whose first name
            // is the one expected in front. For English "Sent by {name}", a listed locale must
            // begin with "{name}".
            if (order.empty()) {
                fault("rules.json", "parameterFirst " + key + " names no key with a value");
                continue;
            }
            for (const std::string& locale : strings(list)) {
                const Json* value = resolved(locale, key);
                if (value && value->is_string() && !value->get<std::string>().starts_with("{" + order.front() + "}"))
                    fault(locale + ".json", key + " must begin with {" + order.front() + "}");
            }
        }
        for (const auto& [locale, copy] : rules["copies"].items()) {
            const std::string from = copy["from"];
            for (const std::string& key : strings(copy["keys"])) {
                // Looks into the two files themselves and not through `resolved`, so a text taken
                // from a base language is not compared. A key that either file lacks is skipped.
                const Json* own = files.contains(locale) && files[locale].contains(key) ? &files[locale][key] : nullptr;
                const Json* source = files.contains(from) && files[from].contains(key) ? &files[from][key] : nullptr;
                if (own && source && *own != *source)
                    fault(locale + ".json", key + " must copy the " + from + " text");
            }
        }
    }

    void checkNotes(const std::filesystem::path& path)
    {
        // The notes are optional: a folder without them is no fault, but a file that exists must
        // load.
        if (!std::filesystem::exists(path))
            return;
        std::optional<Json> notes = load(path);
        if (!notes)
            return;
        for (const auto& [key, byLocale] : notes->items()) {
            if (!english.contains(key)) {
                fault("notes.json", "unknown key " + key);
                continue;
            }
            for (const auto& [locale, forms] : byLocale.items()) {
                if (!contains(strings(rules["locales"]), locale)) {
                    fault("notes.json", "unknown locale " + locale);
                    continue;
                }
                for (const auto& [form, text] : forms.items()) {
                    const Json& en = english[key];
                    if (!en.is_object() || !en.contains(form)) {
                        fault("notes.json", key + ": form " + form + " is not one of English's");
                        continue;
                    }
                    // Checked as a plural form, so the noted text may leave out the count but may
                    // not use an undeclared name.
                    checkText("notes.json (" + locale + ")", key, text, en[form], true);
                    const auto file = files.find(locale);
                    // A form the locale file does not have comes back as null and so differs from
                    // the note too. A key the file lacks altogether is not compared.
                    if (file != files.end() && file->second.contains(key) && file->second[key].value(form, Json()) != text)
                        fault(locale + ".json", key + ": form " + form + " differs from notes.json");
                }
            }
        }
    }
};

} // namespace

// Returns 2 for a call without folders, 1 if any folder had a fault and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: check_strings <strings folder>...\n";
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path folder = std::filesystem::path(argv[i]).lexically_normal();
        // A path ending in a slash has no filename, so its parent is used: both "app/chat" and
        // "app/chat/" give "chat/".
        folderPrefix = argc > 2 ? (folder.has_filename() ? folder : folder.parent_path()).filename().string() + "/" : "";
        // A new checker for each folder, so that no keys or texts carry over; only the fault count
        // does.
        Checker checker;
        std::optional<Json> english = load(folder / "en.json");
        std::optional<Json> rules = load(folder / "rules.json");
        // Both files are loaded before this test, so if both are broken both are reported. The
        // faults are already counted, and the run goes on with the next folder.
        if (!english || !rules)
            continue;
        checker.english = *english;
        checker.rules = *rules;
        checker.checkEnglish();
        checker.checkLocales(folder);
        checker.checkRules();
        checker.checkNotes(folder / "notes.json");
        std::cout << folder.string() << ": " << checker.keys.size() << " keys\n";
    }
    if (faults > 0) {
        std::cerr << faults << " fault(s)\n";
        return 1;
    }
    std::cout << "strings ok\n";
    return 0;
}
