/*
 * Checks the order in which a language change reaches the windows and what happens when a window
 * or the list ends early. Each window enters itself in a shared list with a rank when it is made,
 * and calling Set_Lang on the list calls every window still in it. The windows write their names
 * to a common log, which is then compared.
 */
#include "lang/language_change.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A window that does nothing but log its call.
class TRecording_Window : public TLang_Window {
public:
    TRecording_Window(TLang_Windows& windows, TLang_Order order, const char* name, std::vector<std::string>& log)
        : Name(name)
        , Log(log)
    {
        // Entered once Name and Log are set, so a call from the list finds both ready.
        Follow_Language(windows, order);
    }
    void Set_Lang() override { Log.push_back(Name); }

    std::string Name;
    // A reference to the test's vector, which therefore has to be declared before the windows and
    // outlive them.
    std::vector<std::string>& Log;
};

TEST(Language_Change, Reaches_The_Windows_In_Their_Fixed_Order_Whatever_The_Order_They_Were_Made)
{
    TLang_Windows windows;
    std::vector<std::string> log;
    // Made in the start-up order: the update dialog comes last.
    TRecording_Window main(windows, TLang_Order::Main, "main", log);
    TRecording_Window new_project(windows, TLang_Order::New_Project, "new", log);
    TRecording_Window open_conf(windows, TLang_Order::Open_Conf, "open", log);
    TRecording_Window options(windows, TLang_Order::Soft_Options, "options", log);
    TRecording_Window par_gen(windows, TLang_Order::Par_Gen, "parameters", log);
    TRecording_Window certs(windows, TLang_Order::TLS_Known_Cert, "certificates", log);
    TRecording_Window vars(windows, TLang_Order::IEC61850_Variables, "variables", log);
    TRecording_Window later_a(windows, TLang_Order::Others, "later a", log);
    // Made ninth but called fifth. The two windows ranked Others share a rank and keep the order
    // in which they were made.
    TRecording_Window boot(windows, TLang_Order::Boot, "update", log);
    TRecording_Window later_b(windows, TLang_Order::Others, "later b", log);

    windows.Set_Lang();
    EXPECT_EQ(log, (std::vector<std::string>{"main", "new", "open", "options", "update", "parameters",
                                             "certificates", "variables", "later a", "later b"}));
}

TEST(Language_Change, A_Window_That_Ended_Is_Not_Called_And_The_List_May_End_First)
{
    std::vector<std::string> log;
    // Held by pointer so that the test can end the list while a window still exists.
    auto windows = std::make_unique<TLang_Windows>();
    TRecording_Window kept(*windows, TLang_Order::Main, "kept", log);
    {
        // Ends at the closing brace, before the change is sent out.
        TRecording_Window gone(*windows, TLang_Order::Boot, "gone", log);
    }
    windows->Set_Lang();
    EXPECT_EQ(log, std::vector<std::string>{"kept"});
    // The list ending before its window leaves the window safe to end.
    windows.reset();
}

} // namespace
