/*
 * Builds a fixed-size modal dialog in code, fills it from the SettingsDialogHost it is given and
 * writes the edits back through the same interface. The constructor creates the controls first,
 * then links their tab order and loads the host's values, because those later steps use the
 * control pointers. Edits stay in the controls and in the swatch and preview fields until
 * cmdOK_Click sends them to the host one setting at a time, stopping at the first one refused.
 * Positions are written in twips and converted for this widget.
 */
#include "ui/form2.h"

#include "settings/delimited_text_writer.h"
#include "songdata/compare/parse_leading_number.h"
#include "ui/fixed_texts.h"
#include "ui/flag_check_box.h"
#include "ui/japanese_font.h"
#include "ui/outer_geometry.h"
#include "ui/song_list_model.h"
#include "ui/twips.h"
#include "ui/windows_colour.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// i counts from 0 while the host's columns count from 1: caption 0 belongs to columnWidth(1).
const QString& columnCaption(int i)
{
    return SongListModel::columnNames()[i];
}

// Base colours the inside of a line edit and Window the area behind a label, so setting both
// serves either kind. Without autoFillBackground a label would not paint its Window colour.
void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

// Where this machine's Japanese font is wider than the one the layout was
// drawn for, a caption gets a smaller font rather than being cut off.
void shrinkToFit(QWidget* widget)
{
    QFont font = widget->font();
    // The font is applied on each pass because sizeHint() is measured with the widget's own font.
    // The loop ends at 6 points even if the text is still too wide; from 9 points that is at most
    // 12 steps of 0.25.
    while (widget->sizeHint().width() > widget->width() && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        widget->setFont(font);
    }
}

QLabel* boxedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFrameShape(QFrame::Box);
    setBackground(label, Qt::white);
    return label;
}

} // namespace

form2::form2(SettingsDialogHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_host(host), m_dialogs(host.dialogServices()), m_previewFontName(fixedText::listFont)
{
    setWindowTitle(QStringLiteral("設定"));
    setModal(true);
    // Set before the controls exist: they inherit this font, and buildControls measures their
    // captions with it.
    setFont(japaneseFont(fixedText::listFont, 9));
    m_cd2.flags = 2;
    m_cd.flags = 3;
    // Form_Load replaces this name and size with the host's before the dialog can be shown.
    m_cd.fontName = fixedText::listFont;
    m_cd.fontSize = 12;
    buildControls();
    setTabOrder();
    Form_Load();
    m_cmdOK[0]->setFocus(Qt::OtherFocusReason);
}

const QString& form2::previewText()
{
    static const QString text =
        QStringLiteral("文字ﾌﾟﾚﾋﾞｭｰ\r\nabcdefghijklmnopqrstuvwxyz\r\nABCDEFGHIJKLMNOPQRST\r\n"
                       "0123456789!\"#$%&'(=\r\n日本語表示\r\n");
    return text;
}

QRect form2::twips(int left, int top, int width, int height) const
{
    // An inch is 1440 twips, so at 96 dots per inch 15 twips make a pixel and the dialog's 5370 by
    // 4290 become 358 by 286.
    return {twipsToPixels(left, *this), twipsToPixels(top, *this), twipsToPixels(width, *this),
            twipsToPixels(height, *this)};
}

void form2::place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twips(left, top, width, height));
}

void form2::placeSizedToText(QLabel* label, int left, int top)
{
    // The size comes from the text in the current font; only the position is converted, so the two
    // zeros have no effect.
    label->adjustSize();
    label->move(twips(left, top, 0, 0).topLeft());
}

void form2::buildControls()
{
    setFixedSize(twips(0, 0, 5370, 4290).size());

    m_frame3 = new QGroupBox(QStringLiteral("表示サイズ"), this);
    place(m_frame3, 120, 120, 2295, 4095);
    placeSizedToText(new QLabel(QStringLiteral("タブ名"), m_frame3), 240, 240);
    placeSizedToText(new QLabel(QStringLiteral("表示"), m_frame3), 960, 240);
    placeSizedToText(new QLabel(QStringLiteral("サイズ"), m_frame3), 1560, 240);
    // Row i starts 360 twips below the one before. The last is at 480 + 360 * 9 = 3720, so its box
    // of height 270 ends at 3990, within the frame's 4095.
    for (int i = 0; i < 10; ++i) {
        auto* check = new QCheckBox(columnCaption(i), m_frame3);
        check->setLayoutDirection(Qt::RightToLeft); // the box right of the caption
        // Ticked before the signal is connected: Check1_Click uses m_text1[i], which is still null
        // here.
        check->setChecked(true);
        place(check, 120, 480 + 360 * i, 1095, 255);
        connect(check, &QCheckBox::stateChanged, this, [this, i] { Check1_Click(i); });
        m_check1[std::size_t(i)] = check;
        auto* text = new QLineEdit(m_frame3);
        place(text, 1320, 480 + 360 * i, 855, 270);
        setBackground(text, Qt::white);
        text->setAccessibleName(QStringLiteral("「%1」の幅").arg(columnCaption(i)));
        m_text1[std::size_t(i)] = text;
    }

    m_frame2 = new QGroupBox(QStringLiteral("色・フォント"), this);
    place(m_frame2, 2520, 120, 2655, 2415);
    m_command1 = new QPushButton(m_frame2);
    place(m_command1, 120, 360, 375, 375);
    // The field is both source and target. setSwatch takes the value by copy, so the colour stays
    // as it is and only the button is painted.
    setSwatch(m_command1, m_command1Colour, m_command1Colour);
    placeSizedToText(new QLabel(QStringLiteral("背景"), m_frame2), 600, 480);
    m_command2 = new QPushButton(m_frame2);
    place(m_command2, 120, 840, 375, 375);
    setSwatch(m_command2, m_command2Colour, m_command2Colour);
    placeSizedToText(new QLabel(QStringLiteral("文字"), m_frame2), 600, 960);
    m_command3 = new QPushButton(QStringLiteral("フォント"), m_frame2);
    place(m_command3, 1080, 360, 855, 375);
    m_label7 = boxedLabel(QStringLiteral("12"), m_frame2);
    m_label7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label7->setFont(japaneseFont(fixedText::listFont, 12));
    place(m_label7, 2040, 360, 465, 360);
    m_label6 = boxedLabel(fixedText::listFont, m_frame2);
    m_label6->setFont(japaneseFont(fixedText::listFont, 9.75));
    place(m_label6, 1080, 840, 1440, 300);
    m_text2 = boxedLabel(previewText(), m_frame2);
    m_text2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(m_text2, 120, 1320, 2415, 975);
    setPreviewColours(m_previewBack, m_previewFore);
    setPreviewFont(fixedText::listFont, 12);

    m_check2 = new FlagCheckBox(QStringLiteral("設定を保存する"), this);
    place(m_check2, 2520, 2640, 1575, 255);
    m_check3 = new FlagCheckBox(QStringLiteral("表示された物を反転表示"), this);
    place(m_check3, 2520, 3000, 2775, 255);
    m_check4 = new FlagCheckBox(QStringLiteral("自動的に前開いたファイルを開く"), this);
    place(m_check4, 2520, 3360, 2775, 255);
    // Connected only once m_check4 exists, since Check2_Click enables or disables that box.
    connect(m_check2, &QCheckBox::stateChanged, this, &form2::Check2_Click);

    m_cmdOK[0] = new QPushButton(QStringLiteral("OK"), this);
    place(m_cmdOK[0], 2520, 3840, 855, 375);
    m_cmdCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    place(m_cmdCancel, 3480, 3840, 855, 375);
    m_cmdOK[1] = new QPushButton(QStringLiteral("更新"), this);
    place(m_cmdOK[1], 4440, 3840, 855, 375);
    // No default button: Enter presses only the button that has the focus
    // (keyPressEvent), so that Enter in a width box never throws edits away.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // Push buttons in a QDialog are auto-default unless told otherwise. findChildren also
        // reaches the three buttons inside the colour frame.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The swatches carry no text and the labels show only a value, so assistive tools get their
    // names from here.
    m_command1->setAccessibleName(QStringLiteral("背景色"));
    m_command2->setAccessibleName(QStringLiteral("文字色"));
    m_label6->setAccessibleName(QStringLiteral("フォント名"));
    m_label7->setAccessibleName(QStringLiteral("フォントサイズ"));
    m_text2->setAccessibleName(QStringLiteral("文字プレビュー"));

    // Has to follow place(), because shrinkToFit compares with the width set there.
    for (QWidget* captioned :
         std::initializer_list<QWidget*>{m_check2, m_check3, m_check4, m_label6})
        shrinkToFit(captioned);
    for (QCheckBox* check : m_check1)
        shrinkToFit(check);

    connect(m_command1, &QPushButton::clicked, this, &form2::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &form2::Command2_Click);
    connect(m_command3, &QPushButton::clicked, this, &form2::Command3_Click);
    connect(m_cmdOK[0], &QPushButton::clicked, this, [this] { cmdOK_Click(0); });
    connect(m_cmdOK[1], &QPushButton::clicked, this, [this] { cmdOK_Click(1); });
    connect(m_cmdCancel, &QPushButton::clicked, this, &form2::cmdCancel_Click);
}

void form2::setTabOrder()
{
    // Tab starts at OK and then runs backwards through the dialog, the width boxes and the tick
    // boxes each from the last row to the first: 9 + 10 + 10 = 29 widgets joined by 28 links.
    QList<QWidget*> order{m_cmdOK[0], m_cmdCancel, m_cmdOK[1], m_check4,  m_check3,
                          m_check2,   m_command3,  m_command2, m_command1};
    for (int i = 9; i >= 0; --i)
        order << m_text1[std::size_t(i)];
    for (int i = 9; i >= 0; --i)
        order << m_check1[std::size_t(i)];
    // The pairs are linked front to back, each continuing the one before. This class's own
    // setTabOrder() hides QWidget's static function, hence the qualified name.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void form2::centre()
{
    // By the outer size; until the window system reports the frame that is
    // the client size, so this runs again when the frame becomes known.
    m_frameUsed = frameExtra(*this);
    const QScreen* s = screen();
    if (s == nullptr)
        return;
    const QRect area = s->geometry();
    const QSize outer = frameGeometry().size();
    // Centred on the whole screen first, then fitted to the available area. On a 1920 by 1080
    // screen at 0,0 an outer size of 400 by 300 gives 760,390.
    const QRect centred(area.x() + (area.width() - outer.width()) / 2,
                        area.y() + (area.height() - outer.height()) / 2, outer.width(),
                        outer.height());
    move(keptInside(centred, availableArea(*this)).topLeft());
}

bool form2::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    const QEvent::Type type = event->type();
    // centre() records the new frame before it calls move(), so the Move event it causes finds no
    // difference and does not recurse. While the frame is unchanged, a dialog the user drags stays
    // where it was put.
    if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) &&
        frameExtra(*this) != m_frameUsed)
        centre();
    return handled;
}

void form2::keyPressEvent(QKeyEvent* event)
{
    // Other keys, Escape among them, keep QDialog's handling.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    // With the focus in a width box or on a tick box the cast gives null, and the key does
    // nothing.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
        button->click();
}

void form2::Form_Load()
{
    centre();
    for (int i = 0; i < 10; ++i) {
        const double width = m_host.columnWidth(i + 1);
        m_text1[std::size_t(i)]->setText(singleText(float(width)));
        // A width of 0 means hidden. Clearing the tick runs Check1_Click, which disables the width
        // box and greys it.
        if (m_host.columnWidth(i + 1) == 0)
            m_check1[std::size_t(i)]->setChecked(false);
    }
    m_cd.fontName = m_host.fontName();
    m_cd.fontSize = m_host.fontSize();
    setPreviewFont(m_cd.fontName, m_cd.fontSize);
    m_label6->setText(m_cd.fontName);
    showFontSize(m_cd.fontSize);

    // m_cd2 serves both colours in turn. Each setPreviewColours call below changes one colour and
    // passes the other back unchanged.
    m_cd2.color = m_host.foreColor();
    setSwatch(m_command2, m_command2Colour, m_cd2.color);
    setPreviewColours(m_previewBack, m_cd2.color);
    m_cd2.color = m_host.backColor();
    setSwatch(m_command1, m_command1Colour, m_cd2.color);
    setPreviewColours(m_cd2.color, m_previewFore);

    m_check2->setState(m_host.saveSettings());
    m_check3->setState(m_host.highlightMarked());
    m_check4->setState(m_host.reopenLast());
}

void form2::Check1_Click(int index)
{
    // The text is left alone, so ticking again brings back the width typed earlier. A column
    // loaded as hidden has 0 there and needs another width typed to appear.
    QLineEdit* text = m_text1[std::size_t(index)];
    const bool on = m_check1[std::size_t(index)]->checkState() != Qt::Unchecked;
    text->setEnabled(on);
    setBackground(text, on ? QColor(Qt::white) : palette().color(QPalette::Window));
}

void form2::Check2_Click()
{
    // Only the box's availability changes; cmdOK_Click passes its state on even while it is
    // disabled.
    m_check4->setEnabled(m_check2->state() != 0);
}

void form2::Command1_Click()
{
    // The chooser starts from the list's colour, not the swatch's: a cancel
    // puts the swatch back to what the list shows.
    m_cd2.color = m_host.backColor();
    m_dialogs.showColor(m_cd2, this);
    setSwatch(m_command1, m_command1Colour, m_cd2.color);
    setPreviewColours(m_cd2.color, m_previewFore);
}

void form2::Command2_Click()
{
    // m_cd2 may still hold the background colour from its last use, so the text colour is fetched
    // first.
    m_cd2.color = m_host.foreColor();
    m_dialogs.showColor(m_cd2, this);
    setSwatch(m_command2, m_command2Colour, m_cd2.color);
    setPreviewColours(m_previewBack, m_cd2.color);
}

void form2::Command3_Click()
{
    // Unlike the colours, m_cd is not reloaded from the host, so the chooser continues from the
    // last font chosen, applied or not.
    m_dialogs.showFont(m_cd, this);
    setPreviewFont(m_cd.fontName, m_cd.fontSize);
    m_label6->setText(m_cd.fontName);
    showFontSize(m_cd.fontSize);
}

void form2::showFontSize(double points)
{
    m_label7->setText(singleText(float(points)));
    // Back to 12 points before shrinking; otherwise one long number would leave every later one
    // small.
    m_label7->setFont(japaneseFont(fixedText::listFont, 12));
    shrinkToFit(m_label7);
}

bool form2::refused(const QString& what)
{
    m_dialogs.messageBox(QStringLiteral("%1 は設定できません。").arg(what), messageStyle::warning,
                         QStringLiteral("設定"), this);
    return false;
}

void form2::cmdOK_Click(int index)
{
    // A refusal returns with the dialog open and keeps what was already set: if column 4 is
    // refused, the font, the colours and columns 1 to 3 have been sent, the later columns and the
    // flags have not.
    if (!m_host.setFontSize(m_previewFontSize))
        return void(refused(QStringLiteral("フォントサイズ %1").arg(m_previewFontSize)));
    if (!m_host.setFontName(m_previewFontName))
        return void(refused(QStringLiteral("フォント「%1」").arg(m_previewFontName)));
    if (!m_host.setBackColor(m_command1Colour))
        return void(refused(QStringLiteral("背景色")));
    if (!m_host.setForeColor(m_command2Colour))
        return void(refused(QStringLiteral("文字色")));
    for (int i = 0; i < 10; ++i) {
        // An unticked column is sent as 0, whatever its box says.
        const double width = m_check1[std::size_t(i)]->checkState() == Qt::Checked
                                 ? parseLeadingNumber(m_text1[std::size_t(i)]->text())
                                 : 0.0;
        // Going through float rounds to single precision, which Form_Load also uses for the text
        // it shows.
        if (!m_host.setColumnWidth(i + 1, double(float(width))))
            return void(refused(QStringLiteral("「%1」の幅 %2")
                                    .arg(columnCaption(i), m_text1[std::size_t(i)]->text())));
    }
    m_host.setSaveSettings(m_check2->state());
    m_host.setHighlightMarked(m_check3->state());
    m_host.setReopenLast(m_check4->state());
    // The timer follows the highlight flag, so turning highlighting off stops it too.
    m_host.setTimerEnabled(m_check3->state() != 0);
    if (index == 0)
        accept();
}

void form2::cmdCancel_Click()
{
    // Takes nothing back: settings already applied with 更新 stay in the main window.
    reject();
}

void form2::setSwatch(QPushButton* button, std::int32_t& colour, std::int32_t value)
{
    // colour is the field cmdOK_Click reads later, so field and button face change together here.
    colour = value;
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid "
                                         "gray; }")
                              .arg(windowsColourToQColor(value).name()));
}

void form2::setPreviewColours(std::int32_t back, std::int32_t fore)
{
    // Both are stored because a caller brings one new colour and reads the other from these
    // fields. The Window colour shows because boxedLabel turned on background filling.
    m_previewBack = back;
    m_previewFore = fore;
    QPalette p = m_text2->palette();
    p.setColor(QPalette::Window, windowsColourToQColor(back));
    p.setColor(QPalette::WindowText, windowsColourToQColor(fore));
    m_text2->setPalette(p);
}

void form2::setPreviewFont(const QString& name, double size)
{
    // cmdOK_Click applies these two fields, not the label texts, so a new font has to come through
    // here to take effect.
    m_previewFontName = name;
    m_previewFontSize = size;
    m_text2->setFont(japaneseFont(name, size));
}
