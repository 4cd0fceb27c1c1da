/*
 * Declares a dialog that keeps edits to itself until a button sends them through
 * SettingsDialogHost. Colours and font wait in plain fields beside the widgets that show them,
 * while widths and flags are read straight from their controls. The controls are created once,
 * during construction, as descendants of the dialog, so Qt deletes them with it and the raw
 * pointers own nothing.
 */
#pragma once

#include "ui/dialog_services.h"
#include "ui/settings_dialog_host.h"

#include <QDialog>
#include <array>

class FlagCheckBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings dialog: the list's font and colours, the widths of columns
// 1 to 10 (0 hides) and the three flags, applied to the main window by "OK"
// and "更新".
class form2 final : public QDialog
{
    Q_OBJECT

public:
    // host is kept by reference and must outlive the dialog. Its dialogServices() is asked for
    // once, here.
    explicit form2(SettingsDialogHost& host, QWidget* parent = nullptr);

    // Controls, for the window's own handlers and for tests.
    QCheckBox* Check1(int i) const { return m_check1[std::size_t(i)]; }
    // i runs from 0 to 9 and is not checked; Text1(0) holds the width of column 1.
    QLineEdit* Text1(int i) const { return m_text1[std::size_t(i)]; }
    FlagCheckBox* Check2() const { return m_check2; }
    FlagCheckBox* Check3() const { return m_check3; }
    FlagCheckBox* Check4() const { return m_check4; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }
    QPushButton* Command3() const { return m_command3; }
    // Index 0 is OK, which closes the dialog once everything is accepted; 1 is 更新, which leaves it
    // open.
    QPushButton* cmdOK(int index) const { return m_cmdOK[std::size_t(index)]; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QLabel* Label6() const { return m_label6; }
    QLabel* Label7() const { return m_label7; }
    QLabel* text2() const { return m_text2; }

    std::int32_t command1Colour() const { return m_command1Colour; }
    std::int32_t command2Colour() const { return m_command2Colour; }
    std::int32_t previewBackColour() const { return m_previewBack; }
    std::int32_t previewForeColour() const { return m_previewFore; }
    QString previewFontName() const { return m_previewFontName; }
    double previewFontSize() const { return m_previewFontSize; }

    static const QString& previewText();

public Q_SLOTS:
    void Check1_Click(int index);
    void Check2_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void cmdOK_Click(int index);
    void cmdCancel_Click();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void centre();
    void showFontSize(double points);
    void setTabOrder();
    void Form_Load();
    QRect twips(int left, int top, int width, int height) const;
    void place(QWidget* widget, int left, int top, int width, int height);
    void placeSizedToText(QLabel* label, int left, int top);
    // colour must be the field that belongs to button, because it is overwritten with value.
    void setSwatch(QPushButton* button, std::int32_t& colour, std::int32_t value);
    void setPreviewColours(std::int32_t back, std::int32_t fore);
    void setPreviewFont(const QString& name, double size);
    bool refused(const QString& what);

    SettingsDialogHost& m_host;
    QSize m_frameUsed; // the frame the dialog was centred with
    DialogServices& m_dialogs;
    // Shared by the background and text choosers, so each loads its own colour before opening.
    ColorDialogState m_cd2;
    FontDialogState m_cd;

    QGroupBox* m_frame3 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    // Index i stands for the host's column i + 1 in both arrays.
    std::array<QCheckBox*, 10> m_check1{};
    std::array<QLineEdit*, 10> m_text1{};
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command3 = nullptr;
    QLabel* m_label6 = nullptr;
    QLabel* m_label7 = nullptr;
    QLabel* m_text2 = nullptr;
    FlagCheckBox* m_check2 = nullptr;
    FlagCheckBox* m_check3 = nullptr;
    FlagCheckBox* m_check4 = nullptr;
    std::array<QPushButton*, 2> m_cmdOK{};
    QPushButton* m_cmdCancel = nullptr;

    // buildControls paints with these four starting values; Form_Load then replaces them with the
    // host's colours.
    std::int32_t m_command1Colour = 0x00000000;
    std::int32_t m_command2Colour = 0x0080FFFF;
    std::int32_t m_previewBack = 0x00000000;
    std::int32_t m_previewFore = 0x0080FFFF;
    QString m_previewFontName;
    double m_previewFontSize = 12;
};
