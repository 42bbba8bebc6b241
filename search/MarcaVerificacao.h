#pragma once
// The check mark of the dialog's "Selecionar" button, drawn in code.

class QIcon;

// The green check mark of the "Selecionar" button, 32 by 32 pixels, drawn here so the program ships no image.
QIcon MarcaVerificacao();
