#pragma once

// The process's resident memory, as the system counts it (Linux: /proc/self/status), in kB.
long MemoriaResidenteKb();
// The most it has held since it started, or since the last ZerarPicoDeMemoria().
long PicoDeMemoriaKb();
// From now on the peak is that of what follows: memory freed earlier goes back to the system first, so that it is
// not counted as still held, and the peak starts again from what is resident now.
void ZerarPicoDeMemoria();
