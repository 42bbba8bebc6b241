#pragma once
// The history of a database's completed runs, in a file beside its record.

#include "generation/ArquivosDoRegistro.h"
#include "generation/Geracao.h"
#include "platform/money/Currency.h"

#include <cstddef>
#include <string>
#include <vector>

// A run that put every product of its list in a note, continuations included, as the history keeps it.
struct GeracaoConcluida
{
    std::string quando; // local time it was completed, "2026-12-16 20:31"
    std::string destinatario;
    std::string cnpj;
    Perfil perfil = Perfil::Venda;
    std::string tipoNota; // its description
    std::size_t notas = 0;
    std::size_t produtos = 0;
    Currency total;
    bool operator==(const GeracaoConcluida&) const = default;
};

// The completed runs of one database, in a file beside its record, oldest first: what tells the operator that the
// stock was just put into notes. Each line names the database's creation: one made again at the same path is another
// database, whose history this is not (a line of an earlier version, without it, cannot tell). A line that cannot be
// read is skipped; writing errors are thrown.
class HistoricoGeracoes
{
public:
    HistoricoGeracoes(std::string pasta, const IdentidadeBanco& banco);
    const std::string& arquivo() const { return m_arquivo; }
    std::vector<GeracaoConcluida> ler() const;
    void acrescentar(const GeracaoConcluida& geracao);

private:
    std::string m_pasta;
    std::string m_arquivo;
    std::string m_criacao;
};
