/*
 * Stacks three bands on the window: the header from y = 0 to 57, the notebook to 345 and the
 * button panel to 386. Positions are fixed and no layout is used, so the bands do not follow a
 * change of window size. The returned struct only points at the controls; their Qt parents own
 * them. Titles, pages and button handlers are left to the caller.
 */
#include "WindowFrame.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>

#include "PageControls.h"

namespace {
// White header strip with a framed outline.
class THeaderPanel : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // The pen is 2 pixels wide and centred on the outline, so the rectangle is drawn 1 pixel
    // inside the widget; otherwise its outer half would be cut off. Child labels are painted
    // afterwards, on top of the white.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(palette().color(QPalette::Mid), 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};
}  // namespace

TWindowFrame TWindowFrame::Build(QWidget* window) {
    TWindowFrame f;
    f.HeaderPanel = new THeaderPanel(window);
    f.HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    f.HeaderPanel->setGeometry(0, 0, 528, 57);
    f.IconImage = new QLabel(f.HeaderPanel);
    f.IconImage->setObjectName(QStringLiteral("IconImage"));
    f.IconImage->setGeometry(471, 0, 57, 57);
    f.IconImage->setAlignment(Qt::AlignCenter);
    f.IconImage->setPixmap(QPixmap(QStringLiteral(":/wizard/program_icon.png")));
    // The title and the description both end at x = 467, leaving 4 pixels before the icon at 471.
    f.TitleLabel = MakeLabel(QStringLiteral("TitleLabel"), {}, f.HeaderPanel, QRect(12, 5, 455, 18));
    SetBold(f.TitleLabel, true);
    f.DescriptionLabel =
        MakeLabel(QStringLiteral("DescriptionLabel"), {}, f.HeaderPanel, QRect(28, 22, 439, 33));
    f.DescriptionLabel->setWordWrap(true);
    f.DescriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    f.Notebook = new QStackedWidget(window);
    f.Notebook->setObjectName(QStringLiteral("Notebook"));
    // Pages get this area of 528 x 288, which the page builders' fixed coordinates have to fit.
    f.Notebook->setGeometry(0, 57, 528, 288);

    auto* buttonPanel = new QWidget(window);
    buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    buttonPanel->setGeometry(0, 345, 528, 41);
    auto* rule = new QFrame(buttonPanel);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, 0, 528, 2);
    auto makeButton = [buttonPanel](const QString& name, const QString& text, int x) {
        auto* b = new QPushButton(text, buttonPanel);
        b->setObjectName(name);
        b->setGeometry(x, 9, 80, 25);
        // In a dialog, push buttons are auto-default, and Enter could press the focused one; this
        // turns that off.
        b->setAutoDefault(false);
        return b;
    };
    // Back ends at 342 and Next starts at 344, so they read as a pair; Cancel stands 14 pixels
    // further right, from 438 to 518.
    f.BackButton = makeButton(QStringLiteral("BackButton"), QStringLiteral("< Vissza"), 262);
    f.NextButton = makeButton(QStringLiteral("NextButton"), QStringLiteral("Tovább >"), 344);
    f.CancelButton = makeButton(QStringLiteral("CancelButton"), QStringLiteral("Mégsem"), 438);
    return f;
}
