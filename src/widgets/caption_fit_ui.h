#pragma once

class QCheckBox;

// A check box whose caption is wider than the box takes as many lines as the caption
// needs (breaking between words) and grows downwards to hold them; a caption that fits
// stays on one line at one_line_height. Call it right after the caption is set.
void Wrap_Check_Box(QCheckBox* box, int one_line_height);
