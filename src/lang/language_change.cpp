/*
 * Keeps an ordered list of windows and passes a language change to each. List and window point at
 * each other, so whichever ends first clears the other's side.
 */
#include "lang/language_change.h"

#include <algorithm>

TLang_Windows::~TLang_Windows()
{
    for (const TEntry& entry : Entries)
        entry.Window->Windows = nullptr;
}

void TLang_Windows::Add(TLang_Window* window, TLang_Order order)
{
    // Joining again moves the window to its new order instead of listing it twice.
    Remove(window);
    // upper_bound skips equal orders: with 0, 8, 8 listed, another 8 goes last.
    const auto place = std::upper_bound(Entries.begin(), Entries.end(), order,
                                        [](TLang_Order o, const TEntry& e) { return o < e.Order; });
    Entries.insert(place, TEntry{window, order});
    window->Windows = this;
}

void TLang_Windows::Remove(TLang_Window* window)
{
    std::erase_if(Entries, [window](const TEntry& e) { return e.Window == window; });
    window->Windows = nullptr;
}

void TLang_Windows::Set_Lang() const
{
    // A window may end or appear while the texts change; walk a copy.
    const std::vector<TEntry> entries = Entries;
    for (const TEntry& entry : entries)
        if (std::any_of(Entries.begin(), Entries.end(), [&](const TEntry& e) { return e.Window == entry.Window; }))
            entry.Window->Set_Lang();
}

TLang_Window::~TLang_Window()
{
    if (Windows)
        Windows->Remove(this);
}

void TLang_Window::Follow_Language(TLang_Windows& windows, TLang_Order order)
{
    windows.Add(this, order);
}
