#pragma once
// The toolkit's and the data layer's standard texts that can reach the user, and their Hungarian
// replacements. Code that shows one of these texts asks the run's TStandardTexts for it, so that a text
// not replaced stays English.

#include <QHash>
#include <QPair>
#include <QString>
#include <vector>

// Message-box and picture-button captions share some English texts ("&All" is "&Mind" on a message box
// and "&Minden" on a picture button), so every text belongs to a group.
enum class TextGroup { General, DialogButton, PictureButton };

struct TStandardText {
    TextGroup group;
    QString english;
    QString hungarian;
};

// The Hungarian table, in installation order.
const std::vector<TStandardText>& HungarianStandardTexts();

// The standard texts of a run: a text replaced in its group reads the replacement, any other text reads
// its English self. Start-up builds the Hungarian table once and hands it to the run's message boxes and
// connections; a copy is cheap (the replacements are shared until one side changes them).
class TStandardTexts {
  public:
    // No replacements: every text reads English.
    TStandardTexts() = default;
    // Every entry of HungarianStandardTexts() replaced.
    static TStandardTexts Hungarian();

    // Replaces one standard text of a group.
    void Replace(const QString& english, const QString& replacement, TextGroup group = TextGroup::General);
    // Replaces the entries of HungarianStandardTexts() one by one, in table order, so that a failure
    // part-way leaves the texts replaced so far replaced and the rest English.
    void ReplaceWithHungarian();

    // The text standing for a general standard text, or the English text itself when not replaced.
    QString ResourceString(const QString& english) const;
    // Same, for a text of the given group.
    QString GroupResourceString(TextGroup group, const QString& english) const;

    // Caption of a message-box kind (0 warning, 1 error, 2 information, 3 confirmation); any other kind is
    // the custom one, which shows the application title.
    QString MessageKindCaption(int kind, const QString& applicationTitle) const;
    // Caption of the message-box button of the given bit (0 yes ... 11 close); empty for an unknown bit.
    QString DialogButtonCaption(int bit) const;

    bool operator==(const TStandardTexts& other) const { return texts_ == other.texts_; }

  private:
    QHash<QPair<int, QString>, QString> texts_;
};
