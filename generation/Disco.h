#pragma once
// What makes a write survive a power cut, one small file per system.

#include <QString>

class QFileDevice;

// What each system needs so that a write survives a power cut: the file's data on disk, and a rename or removal
// recorded in its folder. One small file per system holds the calls.

// False when the system refuses.
bool ForcarArquivo(QFileDevice& arquivo);
// A rename or removal in `pasta` on disk. Where the system records them with the file itself, nothing to do.
void ForcarPasta(const QString& pasta);
