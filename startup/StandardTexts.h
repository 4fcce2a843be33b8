#pragma once
// The toolkit's and the data layer's standard texts that can reach the user, and their Hungarian
// replacements. Start-up installs the Hungarian table once; code that shows one of these texts asks
// ResourceString for it, so that a text not (yet) replaced stays English.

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

// Replaces one standard text for the rest of the process.
void ChangeResourceString(const QString& english, const QString& hungarian,
                          TextGroup group = TextGroup::General);
// Installs the whole Hungarian table with ChangeResourceString, in table order.
void InstallHungarianTexts();
// Forgets every replacement (the texts read English again).
void ResetResourceStrings();

// The installed text of a general standard text, or the English text itself when not replaced.
QString ResourceString(const QString& english);
// Same, for a text of the given group.
QString GroupResourceString(TextGroup group, const QString& english);

// Caption of a message-box kind (0 warning, 1 error, 2 information, 3 confirmation); any other kind is
// the custom one, which shows the application title.
QString MessageKindCaption(int kind, const QString& applicationTitle);
// Caption of the message-box button of the given bit (0 yes ... 11 close); empty for an unknown bit.
QString DialogButtonCaption(int bit);
