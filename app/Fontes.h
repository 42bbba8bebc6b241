#pragma once

#include <string>

// The window's faces are Tahoma and Arial. Where the machine has neither (Wine, a trimmed Windows), the program
// brings metric-compatible stand-ins in the folder "fonts" of `pasta` (its executable's folder): Liberation Sans
// for Arial, Wine's Tahoma for Tahoma. A family the machine has is left alone; without the folder nothing is done.
// Needs the application object.
void CarregarFontesDoPrograma(const std::string& pasta);
