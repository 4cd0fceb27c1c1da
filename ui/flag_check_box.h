#pragma once

#include <QCheckBox>

// A check box that shows any of the three flag states but whose clicks only
// give unchecked or checked: a grayed state comes from an edited settings
// file, never from the user.
class FlagCheckBox final : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

    int state() const;
    void setState(int state);

protected:
    void nextCheckState() override;
};
