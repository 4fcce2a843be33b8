/*
 * Answers the wizard's flow questions from the arguments alone and keeps no state between calls.
 * NextPage names the page to go to, PageEntryOf the work and side actions that start there, and
 * ButtonsOnEntry the buttons while they run; ButtonsAfterFetch replaces those once the fetch is
 * over. The functions compare and count with page numbers, so the order of WizardPage is part of
 * the logic.
 */
#include "PageFlow.h"

namespace {
// The row is the page's index, with the title first and the description second; a new page needs
// its row at the same position.
const char* const kTexts[kPageCount][2] = {
    {"Üdvözli Önt a Varkeno árfolyam-lekérdező",
     "Adja meg, melyik bank melyik árfolyam-típusát kívánja lekérdezni."},
    {"Devizák kiválasztása", "Jelölje ki a frissítendő devizanemeket és a lekérdezés intervallumát."},
    {"Aktuális árfolyamok letöltése a kiválasztott bank szerveréről",
     "A program jelenleg az árfolyamokat kérdezi le a kiválasztott bank szerveréről. Kérjük várjon..."},
    {"Devizák és árfolyamok áttekintése",
     "Ezen a képernyőn kiválaszthatja, mely devizákat kívánja importálni a Varkeno Ügyviteli Rendszer 2025 "
     "alá"},
    {"Devizanemek és árfolyamok létrehozás",
     "A program jelenleg a Varkeno Ügyviteli Rendszer 2025-t aktualizálja a kiválasztott árfolyamok "
     "létrehozásával. Kis türelmet..."},
    {"Devizanemek és árfolyamok létrehozása sikeresen megtörtént",
     "A program sikeresen frissítette a Varkeno Ügyviteli Rendszer 2025-t a kiválasztott árfolyamokkal."},
    {"Devizanemek és árfolyamok létrehozása nem sikerült",
     "A program nem tudta frissíteni a Varkeno Ügyviteli Rendszer 2025-t. Az oko(ka)t a lenti listán "
     "láthatja."},
};
const char* const kHistoryReviewDescription =
    "Ezen a képernyőn importálás előtt megtekintheti a program által generált árfolyamokat";
}  // namespace

PageTexts PageTextsOf(int page, bool historyRun) {
    // An index outside the table gives empty texts instead of reading past its end.
    if (page < 0 || page >= kPageCount) return {};
    PageTexts texts{QString::fromUtf8(kTexts[page][0]), QString::fromUtf8(kTexts[page][1])};
    if (page == pgSettings && historyRun) texts.description = QString::fromUtf8(kHistoryReviewDescription);
    return texts;
}

// Starts from the following page and moves it on where a page is skipped. An unattended history
// run with valid dates goes 0, 2, 4; an attended current-rate run goes 0, 2, 3, 4.
int NextPage(const FlowState& s) {
    int next = s.page + 1;
    if (s.silent) {
        // Unattended runs pass over the pages that ask the user something.
        if (next == pgHistorySettings && s.datesParse) next = pgConnect;
        if (next == pgSettings) next = pgDatabaseInsert;
    }
    // Applies to attended and unattended runs alike, so a current-rate run never sees the history
    // page, whatever its date fields hold.
    if (!s.historyRun && next == pgHistorySettings) next = pgConnect;
    return next;
}

PageEntry PageEntryOf(const FlowState& s, bool bankOffersHistory) {
    PageEntry entry;
    // Ticks are read on the review page and saved before the import under this same condition, so
    // history and unattended runs leave the stored ones alone.
    const bool interactiveCurrent = !s.silent && !s.historyRun;
    switch (s.page) {
        case pgHistorySettings:
            entry.work = PageWork::LoadHistoryCurrencies;
            break;
        case pgConnect:
            if (!s.historyRun)
                entry.work = PageWork::FetchCurrentRates;
            else if (bankOffersHistory)
                entry.work = PageWork::QueryHistory;
            // Holds for each case above, also when a bank without history queries leaves no work
            // to run.
            entry.nextAfterWork = true;
            break;
        case pgSettings:
            entry.currentRateControls = !s.historyRun;
            entry.crossRatesByTicks = s.historyRun;
            entry.loadSelection = interactiveCurrent;
            entry.showNotices = true;
            break;
        case pgDatabaseInsert:
            entry.saveSelection = interactiveCurrent;
            entry.work = s.historyRun ? PageWork::ImportHistory : PageWork::ImportCurrent;
            entry.nextAfterWork = true;
            break;
        case pgFinished:
            entry.closeAfterWait = s.silent;
            break;
        default:
            break;
    }
    return entry;
}

// Sets the general rule first, then lets single pages override it. The braces list back, next,
// cancel and exit caption in that order.
ButtonStates ButtonsOnEntry(int page, bool silent, bool cancelBefore) {
    ButtonStates b;
    b.back = page > pgWelcome;
    b.next = page < pgErrorFinish;
    b.cancel = cancelBefore;
    switch (page) {
        case pgConnect:
        case pgDatabaseInsert:
            b = {false, false, false, false};
            break;
        case pgSettings:
            // Next stays enabled by the general rule; only the way back to the finished fetch is
            // closed.
            b.back = false;
            break;
        case pgFinished:
            b = {false, false, !silent, true};
            break;
        case pgErrorFinish:
            b = {false, false, true, true};
            break;
        default:
            break;
    }
    return b;
}

ButtonStates ButtonsAfterFetch(bool reviewable) {
    // Cancel comes back in either case, because entering the page had switched it off.
    return {reviewable, reviewable, true, false};
}

bool NextEnabledForChoices(bool bankChosen, bool bankCodeChosen) {
    return bankChosen && bankCodeChosen;
}

int IndexOfPrefix(const QStringList& list, const QString& text) {
    // Every string begins with the empty one, so without this test an empty text would pick the
    // first entry.
    if (text.isEmpty()) return -1;
    for (int k = 0; k < list.size(); ++k)
        if (list[k].startsWith(text, Qt::CaseSensitive)) return k;
    return -1;
}

QString BankCodeOfPrefix(const QStringList& items, const QStringList& codes, const QString& sourceCode) {
    // No match gives index -1, for which value() returns an empty string instead of failing.
    return codes.value(IndexOfPrefix(items, sourceCode));
}

Validation ValidateHistoryQuery(const HistoryQueryInput& in) {
    // The message must not be empty, since an empty one means accepted.
    auto fail = [](const char* message, FocusControl focus) {
        return Validation{QString::fromUtf8(message), focus};
    };
    if (in.tickedCurrencies == 0)
        return fail("Legalább egy pénznemet ki kell választania!", FocusControl::CurrencyList);
    TDateTime from = 0, to = 0;
    if (!TryStrToDate(in.fromText, from))
        return fail("A Lekérdezés kezdőnapja mező érvénytelen dátumot tartalmaz!", FocusControl::FromDate);
    if (!TryStrToDate(in.toText, to))
        return fail("A Lekérdezés zárónapja mező érvénytelen dátumot tartalmaz!", FocusControl::ToDate);
    // A range from 30 December to 2 January is refused, however short it is.
    const int year = DateOf(from).year();
    if (year != DateOf(to).year())
        return fail("A lekérdezés kezdő és záróéve nem térhet el egymástól!", FocusControl::FromDate);
    // Testing the first day's year is enough, as both years are equal by now.
    if (year < 2000)
        return fail("A Lekérdezés kezdőnapja nem lehet 2000. évinél kisebb!", FocusControl::FromDate);
    // The order of the two days is not checked: a first day after the last one passes.
    if (DatePart(from) > in.today || DatePart(to) > in.today)
        return fail("A lekérdezés kezdő- és végnapja nem lehet a mai napnál későbbi!",
                    FocusControl::FromDate);
    return {};
}

// Item 0 gives -2 and item 4 gives 2. No selection, -1, gives 0 just as the middle item does.
int DateOffsetOfChoice(int itemIndex) {
    return itemIndex >= 0 && itemIndex <= 4 ? itemIndex - 2 : 0;
}

// The inverse for -2 to 2; an offset of 5 falls back to item 2, which reads back as 0.
int ChoiceOfDateOffset(int dateOffset) {
    return dateOffset >= -2 && dateOffset <= 2 ? dateOffset + 2 : 2;
}
