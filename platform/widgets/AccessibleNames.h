#pragma once
// Controls announced by the caption of the label that names them.

class QWidget;

// Every control is announced by a name: each control that a label of `window` names as its buddy and that has
// no accessible name yet takes the label's caption, without its mnemonic "&".
void NameControlsAfterLabels(QWidget* window);
