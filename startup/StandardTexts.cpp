/*
 * Holds the English-to-Hungarian table of standard texts and answers lookups against a set of
 * replacements. The table is built on first use and shared by the whole program, while each
 * TStandardTexts object keeps its own replacements, which start empty and are filled from the
 * table or one at a time. The English text together with its group is the key, and both writing
 * and reading go through that pair. Caption lookups by number first pick an English text and then
 * take the same path, so a text without a replacement comes back in English.
 */
#include "StandardTexts.h"

#include <iterator>

namespace {
using G = TextGroup;

// Each pair of group and English text occurs once here. A second entry with the same pair would
// silently win over the first, because the table is installed from top to bottom and a later
// insert overwrites. The English side is a lookup key and has to match what callers ask for
// exactly, down to ampersands and the double space in "Invalid input value.  Use escape key to
// abandon changes".
std::vector<TStandardText> BuildTable() {
    // Placeholders in a translation keep the order and type of the English ones, since arguments
    // laid out for the English text are matched by position. A translation may drop trailing ones:
    // the type-mismatch text has three "%s" in English and keeps just the first, the field name.
    return {
        {G::General, QStringLiteral("Warning"), QStringLiteral("Figyelem")},
        {G::General, QStringLiteral("Error"), QStringLiteral("Hiba")},
        {G::General, QStringLiteral("Information"), QStringLiteral("Információ")},
        {G::General, QStringLiteral("Confirm"), QStringLiteral("Jóváhagyás")},
        {G::General, QStringLiteral("Help"), QStringLiteral("Sugó")},
        {G::General, QStringLiteral("Operation aborted"),
         QStringLiteral("A művelet végrehajtása nem sikerült")},
        {G::General, QStringLiteral("Field '%s' not found"), QStringLiteral(" A '%s' mező nem létezik")},
        {G::General, QStringLiteral("Invalid value for field '%s'"),
         QStringLiteral("Hibás érték a '%s' mezőben")},
        {G::General, QStringLiteral("%g is not a valid value for field '%s'. The allowed range is %g to %g"),
         QStringLiteral("%g nem megfelelő érték a '%s' mezőben. Az engedélyezett tartomány %g -tól %g -ig")},
        {G::General, QStringLiteral("%s is not a valid value for field '%s'. The allowed range is %s to %s"),
         QStringLiteral("%s  nem megfelelő érték a '%s' mezőben. Az engedélyezett tartomány %s -tól %s -ig")},
        {G::General, QStringLiteral("'%s' is not a valid integer value for field '%s'"),
         QStringLiteral("'%s' hibás egész típusú érték a '%s' mezőben")},
        {G::General, QStringLiteral("'%s' is not a valid boolean value for field '%s'"),
         QStringLiteral("'%s' hibás logikai típusú érték a '%s' mezőben")},
        {G::General, QStringLiteral("'%s' is not a valid floating point value for field '%s'"),
         QStringLiteral("'%s' hibás lebegőpontos érték a '%s' mezőben")},
        {G::General, QStringLiteral("Type mismatch for field '%s', expecting: %s actual: %s"),
         QStringLiteral("'%s' mező nem a várt típusú")},
        {G::General, QStringLiteral("Value of field '%s' is out of range"),
         QStringLiteral("'%s' mező értéke tartománzon kívüli")},
        {G::General, QStringLiteral("Field '%s' must have a value"),
         QStringLiteral("A(z) '%s' mezőt ki kell tölteni !")},
        {G::General, QStringLiteral("Field '%s' cannot be modified"),
         QStringLiteral("A(z) '%s' mező nem módosítható")},
        {G::General, QStringLiteral("Field '%s' is not indexed and cannot be modified"),
         QStringLiteral("A(z) '%s' mező nem indexelt és nem módosítható")},
        {G::General, QStringLiteral("Field '%s' is not of type Boolean"),
         QStringLiteral("A(z) '%s' mező nem logikai típusú")},
        {G::General, QStringLiteral("False"), QStringLiteral("Nem")},
        {G::General, QStringLiteral("True"), QStringLiteral("Igen")},
        {G::General, QStringLiteral("Record not found"), QStringLiteral("Rekord nincs meg")},
        {G::General, QStringLiteral("Delete record?"), QStringLiteral("Biztos, hogy törölni akarja?")},
        {G::General, QStringLiteral("'%s' is not a valid date"), QStringLiteral("Hibás dátum! (%s)")},
        {G::General, QStringLiteral("Invalid argument to time encode"), QStringLiteral("Hibás dátum!")},
        {G::General, QStringLiteral("Invalid argument to date encode"), QStringLiteral("Hibás dátum!")},
        {G::General, QStringLiteral("%s is not a valid BCD value"),
         QStringLiteral("%s érték nem szám típusú!")},
        {G::General, QStringLiteral("Invalid format type for BCD"), QStringLiteral("Hibás szám!")},
        {G::General, QStringLiteral("Invalid numeric value"), QStringLiteral("Hibás numerikus érték")},
        {G::General, QStringLiteral("Invalid value for current item"),
         QStringLiteral("Nem megengedett érték")},
        {G::General, QStringLiteral("Invalid input value"), QStringLiteral("Hibás érték")},
        {G::General, QStringLiteral("Invalid input value.  Use escape key to abandon changes"),
         QStringLiteral("Hibás érték. Escape-pel a változtatás visszavonható")},
        {G::General, QStringLiteral("(Unknown)"), QStringLiteral("(Ismeretlen)")},
        {G::General, QStringLiteral("(None)"), QStringLiteral("(Nincs)")},
        {G::General, QStringLiteral("Value must be between %d and %d"),
         QStringLiteral("%d és %d között kell lenni az értéknek")},
        // Message-box buttons; "OK" and "&Close" keep their English captions.
        {G::DialogButton, QStringLiteral("&Yes"), QStringLiteral("&Igen")},
        {G::DialogButton, QStringLiteral("&No"), QStringLiteral("&Nem")},
        {G::DialogButton, QStringLiteral("Cancel"), QStringLiteral("Mégsem")},
        {G::DialogButton, QStringLiteral("&Abort"), QStringLiteral("&Megszakít")},
        {G::DialogButton, QStringLiteral("&Retry"), QStringLiteral("Új&ra")},
        {G::DialogButton, QStringLiteral("&Ignore"), QStringLiteral("&Elvet")},
        {G::DialogButton, QStringLiteral("&All"), QStringLiteral("&Mind")},
        {G::DialogButton, QStringLiteral("N&o to All"), QStringLiteral("Egyik sem")},
        {G::DialogButton, QStringLiteral("Yes to &All"), QStringLiteral("Mindegyik")},
        {G::DialogButton, QStringLiteral("&Help"), QStringLiteral("&Segít")},
        // Record navigator and printing.
        {G::General, QStringLiteral("First record"), QStringLiteral("Első")},
        {G::General, QStringLiteral("Prior record"), QStringLiteral("Előző")},
        {G::General, QStringLiteral("Next record"), QStringLiteral("Következő")},
        {G::General, QStringLiteral("Last record"), QStringLiteral("Utolsó")},
        {G::General, QStringLiteral("Insert record"), QStringLiteral("Új")},
        {G::General, QStringLiteral("Delete record"), QStringLiteral("Töröl")},
        {G::General, QStringLiteral("Edit record"), QStringLiteral("Módosítás")},
        {G::General, QStringLiteral("Post edit"), QStringLiteral("Választ")},
        {G::General, QStringLiteral("Cancel edit"), QStringLiteral("Bezár")},
        {G::General, QStringLiteral("Refresh data"), QStringLiteral("Frissít")},
        {G::General, QStringLiteral("Printer selected is not valid"),
         QStringLiteral("Nyomtató kiválasztás helytelen")},
        // Picture buttons.
        {G::PictureButton, QStringLiteral("Cancel"), QStringLiteral("Mégsem")},
        {G::PictureButton, QStringLiteral("&Yes"), QStringLiteral("&Igen")},
        {G::PictureButton, QStringLiteral("&No"), QStringLiteral("&Nem")},
        {G::PictureButton, QStringLiteral("&Help"), QStringLiteral("&Segít")},
        {G::PictureButton, QStringLiteral("&Close"), QStringLiteral("Be&zár")},
        {G::PictureButton, QStringLiteral("&Ignore"), QStringLiteral("&Elvet")},
        {G::PictureButton, QStringLiteral("&Retry"), QStringLiteral("Új&ra")},
        {G::PictureButton, QStringLiteral("Abort"), QStringLiteral("&Megszakít")},
        {G::PictureButton, QStringLiteral("&All"), QStringLiteral("&Minden")},
        // File dialogs.
        {G::General, QStringLiteral("All files (*.*)|*.*"), QStringLiteral("Minden file (*.*)|*.*")},
    };
}
}  // namespace

// The reference stays valid until the program ends, so callers can iterate over the table without
// copying it.
const std::vector<TStandardText>& HungarianStandardTexts() {
    // A function-local static is built on the first call, once even with several threads. If
    // building throws, nothing is kept and the next call tries again.
    static const std::vector<TStandardText> table = BuildTable();
    return table;
}

// Builds on a fresh local object, so an exception part-way loses the replacements made so far. A
// caller that wants to keep a partial result calls ReplaceWithHungarian() on an object of its own,
// as RunStartup does.
TStandardTexts TStandardTexts::Hungarian() {
    TStandardTexts texts;
    texts.ReplaceWithHungarian();
    return texts;
}

// Inserting under an existing key overwrites the earlier replacement. The English text is not
// checked against the table, so a misspelt one is stored but never found by a lookup with the
// right spelling. An empty replacement counts as one and reads back empty, not as English.
void TStandardTexts::Replace(const QString& english, const QString& replacement, TextGroup group) {
    texts_.insert(qMakePair(int(group), english), replacement);
}

// Replacements made earlier for texts outside the table survive this; those for texts in the table
// are overwritten.
void TStandardTexts::ReplaceWithHungarian() {
    for (const TStandardText& t : HungarianStandardTexts()) Replace(t.english, t.hungarian, t.group);
}

// The English text doubles as the default value, which is how a missing entry reads as English.
// There is no fallback from one group to another: "Cancel" is replaced in both button groups, yet
// asked for in General it stays "Cancel".
QString TStandardTexts::GroupResourceString(TextGroup group, const QString& english) const {
    return texts_.value(qMakePair(int(group), english), english);
}

QString TStandardTexts::ResourceString(const QString& english) const {
    return GroupResourceString(TextGroup::General, english);
}

// Kind 1, for example, looks up "Error" in the General group and gives "Hiba" once the Hungarian
// table is installed. The title for other kinds, negative ones included, is returned as passed,
// without a lookup.
QString TStandardTexts::MessageKindCaption(int kind, const QString& applicationTitle) const {
    switch (kind) {
        case 0:
            return ResourceString(QStringLiteral("Warning"));
        case 1:
            return ResourceString(QStringLiteral("Error"));
        case 2:
            return ResourceString(QStringLiteral("Information"));
        case 3:
            return ResourceString(QStringLiteral("Confirm"));
        default:
            return applicationTitle;
    }
}

// Takes the bit's position, not its mask: a button with mask 8 is bit 3, "Cancel", which reads
// "Mégsem" after replacement. Passing 8 itself would give "N&o to All".
QString TStandardTexts::DialogButtonCaption(int bit) const {
    // The index is the bit number, so the order is fixed and a new caption can only go at the end.
    // Spelling must equal the DialogButton entries of the table, or the button silently stays
    // English.
    static const char* const english[] = {"&Yes",    "&No",  "OK",         "Cancel",      "&Abort", "&Retry",
                                          "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help",  "&Close"};
    // Keeps the index within 0 to 11; the size is cast to int so that both comparisons are signed.
    if (bit < 0 || bit >= int(std::size(english))) return {};
    return GroupResourceString(TextGroup::DialogButton, QString::fromLatin1(english[bit]));
}
