#pragma once

#include "lang/language_change.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
struct TApp_State;

// The whole inspection of a configuration's TLS material, as text to read: every key
// and certificate with its facts and findings. Opened from the parameters form.
class TFTLS_Details : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    explicit TFTLS_Details(TApp_State& app, QWidget* parent = nullptr);

    void Set_Lang() override;
    void Set_Report(const QString& report);
    QString Report() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TApp_State& App;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QPlainTextEdit* M_Report = nullptr;
    QPushButton* Btn_Close = nullptr;
};
