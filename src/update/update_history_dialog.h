#pragma once

#include "lang/language_change.h"
#include "update/update_record.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
struct TApp_State;

// The configuration's update records, newest first: time, address, option, result, exit
// status and changes, one row each; a line that is no record says why. Only shows.
class TFUpdate_History : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    explicit TFUpdate_History(TApp_State& app, QWidget* parent = nullptr);

    void Set_Lang() override;
    // Reads the history of the open configuration again.
    void Read_Records();
    void Set_History(const THistory_Read& history);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();

    TApp_State& App;
    THistory_Read History;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QTreeWidget* TV_History = nullptr;
    QPushButton* Btn_Close = nullptr;
};
