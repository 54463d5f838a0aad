/*
 * Declares a dialog that receives clicks on two of its labels through an event filter and reaches
 * the web page opener through the shared program state.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
struct TApp_State;

// The About box; its texts are fixed English.
class TFAbout : public QDialog {
    Q_OBJECT

public:
    explicit TFAbout(TApp_State& app, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Open_Home_Page();

    // Held by reference, so the state must outlive the dialog.
    TApp_State& App;
    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* LbButton1 = nullptr;
};
