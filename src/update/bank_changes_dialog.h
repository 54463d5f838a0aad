#pragma once

#include "compiler/bank_diff.h"
#include "lang/language_change.h"

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
struct TApp_State;

// The list of what changes on the device since the last update, grouped by section,
// each change with its old and new value. Only shows; asks nothing.
class TFBank_Changes : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    explicit TFBank_Changes(TApp_State& app, QWidget* parent = nullptr);

    void Set_Lang() override;
    void Set_Changes(const std::vector<TBank_Change>& changes);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();

    TApp_State& App;
    std::vector<TBank_Change> Changes;
    QChar Decimal_Separator = u'.'; // the user's, taken with the changes

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QTreeWidget* TV_Changes = nullptr;
    QPushButton* Btn_Close = nullptr;
};
