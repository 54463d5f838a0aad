#pragma once

// A window whose texts come from the interface texts by fixed indices; Set_Lang assigns
// them all again (at creation and after every language change).
class TLang_Window {
public:
    virtual ~TLang_Window() = default;
    virtual void Set_Lang() = 0;
};
