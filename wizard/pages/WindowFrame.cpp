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

const QString kExit = QStringLiteral("Kilépés");
}  // namespace

TWindowFrame::TWindowFrame(QWidget* window) : QObject(window) {
    Q_INIT_RESOURCE(resources);
    headerPanel_ = new THeaderPanel(window);
    headerPanel_->setObjectName(QStringLiteral("HeaderPanel"));
    headerPanel_->setGeometry(0, 0, 528, 57);
    iconImage_ = new QLabel(headerPanel_);
    iconImage_->setObjectName(QStringLiteral("IconImage"));
    iconImage_->setGeometry(471, 0, 57, 57);
    iconImage_->setAlignment(Qt::AlignCenter);
    iconImage_->setPixmap(QPixmap(QStringLiteral(":/wizard/program_icon.png")));
    titleLabel_ = MakeLabel(QStringLiteral("TitleLabel"), {}, headerPanel_, QRect(12, 5, 455, 18));
    SetBold(titleLabel_, true);
    descriptionLabel_ =
        MakeLabel(QStringLiteral("DescriptionLabel"), {}, headerPanel_, QRect(28, 22, 439, 33));
    descriptionLabel_->setWordWrap(true);
    descriptionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    notebook_ = new QStackedWidget(window);
    notebook_->setObjectName(QStringLiteral("Notebook"));
    notebook_->setGeometry(0, 57, 528, 288);
    for (int page = pgWelcome; page <= pgErrorFinish; ++page) notebook_->addWidget(new QWidget);

    buttonPanel_ = new QWidget(window);
    buttonPanel_->setObjectName(QStringLiteral("ButtonPanel"));
    buttonPanel_->setGeometry(0, 345, 528, 41);
    auto* rule = new QFrame(buttonPanel_);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, 0, 528, 2);
    auto makeButton = [this](const QString& name, const QString& text, int x) {
        auto* b = new QPushButton(text, buttonPanel_);
        b->setObjectName(name);
        b->setGeometry(x, 9, 80, 25);
        b->setAutoDefault(false);
        return b;
    };
    backButton_ = makeButton(QStringLiteral("BackButton"), QStringLiteral("< Vissza"), 262);
    nextButton_ = makeButton(QStringLiteral("NextButton"), QStringLiteral("Tovább >"), 344);
    cancelButton_ = makeButton(QStringLiteral("CancelButton"), QStringLiteral("Mégsem"), 438);
    connect(backButton_, &QPushButton::clicked, this, &TWindowFrame::backClicked);
    connect(nextButton_, &QPushButton::clicked, this, &TWindowFrame::nextClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &TWindowFrame::cancelClicked);
}

QWidget* TWindowFrame::PageWidget(int page) const {
    return notebook_->widget(page);
}

int TWindowFrame::PageIndex() const {
    return notebook_->currentIndex();
}

void TWindowFrame::ShowPage(int page) {
    notebook_->setCurrentIndex(page);
}

void TWindowFrame::SetTexts(const PageTexts& texts) {
    titleLabel_->setText(texts.title);
    descriptionLabel_->setText(texts.description);
}

void TWindowFrame::ApplyButtons(const ButtonStates& buttons) {
    backButton_->setEnabled(buttons.back);
    nextButton_->setEnabled(buttons.next);
    cancelButton_->setEnabled(buttons.cancel);
    if (buttons.exitCaption) cancelButton_->setText(kExit);
}

void TWindowFrame::SetNextEnabled(bool enabled) {
    nextButton_->setEnabled(enabled);
}

bool TWindowFrame::CancelEnabled() const {
    return cancelButton_->isEnabledTo(buttonPanel_);
}

void TWindowFrame::SetCancelEnabled(bool enabled) {
    cancelButton_->setEnabled(enabled);
}

void TWindowFrame::SetBusy(bool busy) {
    // A disabled panel disables its buttons as well; a click() on a disabled button does nothing.
    buttonPanel_->setEnabled(!busy);
}

bool TWindowFrame::Busy() const {
    return !buttonPanel_->isEnabled();
}
