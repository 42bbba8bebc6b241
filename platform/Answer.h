#pragma once
// The operator's answer to a question: the buttons "Sim", "Não" and "Cancelar", whoever asks.

enum class Answer { Yes, No, Cancel };
