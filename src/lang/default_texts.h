#pragma once

// Built-in English texts: every index that carries a real text, ascending. All other
// indices of the table hold the one-blank filler.
struct TDefault_Text {
    int Index;
    const char16_t* Text;
};

extern const TDefault_Text Default_Texts[];
extern const int Default_Texts_Count;
