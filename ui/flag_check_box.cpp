/*
 * Converts the check state to 0, 1 or 2 and back; a click on a grayed box gives unchecked, then
 * clicks alternate.
 */
#include "ui/flag_check_box.h"

int FlagCheckBox::state() const
{
    switch (checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    default:
        return 2;
    }
}

void FlagCheckBox::setState(int state)
{
    setCheckState(state == 0 ? Qt::Unchecked : state == 1 ? Qt::Checked : Qt::PartiallyChecked);
}

void FlagCheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
}
