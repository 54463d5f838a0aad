#pragma once

#include "lang/language_change.h"
#include "review/config_review.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
struct TApp_State;

// The list of what check tells about the configuration the update sends: one row per
// warning, with its file. Only shows; asks nothing and holds nothing back.
class TFConfig_Warnings : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    explicit TFConfig_Warnings(TApp_State& app, QWidget* parent = nullptr);

    void Set_Lang() override;
    void Set_Warnings(const TConfig_Warnings& warnings);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();

    TApp_State& App;
    TConfig_Warnings Warnings;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QTreeWidget* TV_Warnings = nullptr;
    QPushButton* Btn_Close = nullptr;
};
