#pragma once
// The arrow keys check the radio button they move to.

#include <vector>

class QRadioButton;

// The arrow keys on a group of radio buttons check the button they move to, as a choice that follows the focus:
// Right and Down go to the next button, Left and Up to the previous one, and at either end the focused button
// itself is checked. The toolkit alone moves without checking while none is checked, leaving no choice made.
void SelectOnArrowKeys(const std::vector<QRadioButton*>& buttons);
