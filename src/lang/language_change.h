#pragma once

#include <vector>

class TLang_Window;

// Where a window stands in the order a language change reaches the windows that exist.
enum class TLang_Order {
    Main,
    New_Project,
    Open_Conf,
    Soft_Options,
    Boot,
    Par_Gen,
    TLS_Known_Cert,
    IEC61850_Variables,
    Others, // windows added later follow the fixed ones, in the order they were made
};

// The windows that follow language changes. A window joins when it is made and leaves
// when it ends, so a new window needs no edit elsewhere to get its texts renewed.
class TLang_Windows {
public:
    TLang_Windows() = default;
    TLang_Windows(const TLang_Windows&) = delete;
    TLang_Windows& operator=(const TLang_Windows&) = delete;
    ~TLang_Windows();

    void Add(TLang_Window* window, TLang_Order order);
    void Remove(TLang_Window* window);
    // Every window applies its texts again, in their order.
    void Set_Lang() const;

private:
    struct TEntry {
        TLang_Window* Window;
        TLang_Order Order;
    };
    std::vector<TEntry> Entries; // sorted by order; ties in the order they joined
};

// A window whose texts come from the interface texts by fixed indices; Set_Lang assigns
// them all again (at creation and after every language change).
class TLang_Window {
public:
    TLang_Window() = default;
    TLang_Window(const TLang_Window&) = delete;
    TLang_Window& operator=(const TLang_Window&) = delete;
    virtual ~TLang_Window();
    virtual void Set_Lang() = 0;

protected:
    // Joins the windows that follow language changes, until this window ends.
    void Follow_Language(TLang_Windows& windows, TLang_Order order);

private:
    friend class TLang_Windows;
    TLang_Windows* Windows = nullptr;
};
