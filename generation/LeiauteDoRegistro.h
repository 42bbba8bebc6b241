#pragma once
// The run's record as lines: what each line says, and how a record's text reads back.

#include "generation/EstadoDaGeracao.h"
#include "generation/IdentidadeBanco.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The run's record as lines (LinhasComSoma): the lines a record holds, what each says, and how a record's text reads
// back into the run's state. Nothing here touches a file.
//
// A record begins with its layout, the database it belongs to, the run's start, its inputs and its products, written
// at once; each note's lines follow as the run goes: the note under way, then what became of it.

// What reading a record found.
enum class EstadoRegistro {
    Nenhum, // no unfinished run of this database
    Aberto, // an unfinished run of this database
    Danificado, // a file that cannot be read whole: shown, never continued, never repaired away
    Substituido, // the run of a database that was replaced since (restored from a backup over the same path)
};

// The whole text of a record of `geracao`: the run's lines, then each note's (under way, then what became of it).
std::string TextoDoRegistro(const IdentidadeBanco& banco, const EstadoDaGeracao& geracao);
// The same text handed to `escrever` line by line, as it is made: a store's every product is never held in one
// string.
void EscreverRegistro(const IdentidadeBanco& banco, const EstadoDaGeracao& geracao,
    const std::function<void(const std::string& linha)>& escrever);

// The fields of a note's lines.
std::vector<std::string> CamposDaNotaEmAndamento(const NotaDoRegistro& nota);
enum class MudancaDaNota { Cadastrada, NaoCadastrada, Incerta, SoOperador };
// The run's row in the database (db/trava.sql): the line naming its key, and the one saying it is gone and the run
// goes on without it.
std::vector<std::string> CamposDaGeracaoNoBanco(const std::string& chave);
std::vector<std::string> CamposSemALinha();
std::vector<std::string> CamposDaMudanca(MudancaDaNota mudanca, int numero);

// A note's line applied to the run, the same whether it was just written or is read back. A line that says nothing
// this layout knows, or names no note of the run, is a std::runtime_error (std::invalid_argument or
// std::out_of_range for a number that does not read).
void AplicarLinha(EstadoDaGeracao& geracao, const std::vector<std::string>& campos);

// What the text of a record says of the run of the database `banco`: the record's parser, which reads damaged files
// by design and never throws.
struct LeituraDoRegistro
{
    EstadoRegistro estado = EstadoRegistro::Nenhum;
    std::string problema; // Danificado: what is wrong, for "o arquivo … está danificado (…)"; Substituido: the text
    EstadoDaGeracao geracao; // as far as it could be read
    // Aberto with a torn tail: the bytes up to the last whole line, to which the file is to be cut.
    std::optional<std::size_t> cortarEm;
};
LeituraDoRegistro LerRegistro(std::string_view texto, const IdentidadeBanco& banco);

// The run's inputs and its products in the order walked as the record's lines say them, for the blobs of its row in
// the database; and read back, anything else a std::runtime_error (std::invalid_argument or std::out_of_range for a
// number that does not read).
std::string TextoDasEntradas(const EntradasGeracao& entradas);
EntradasGeracao LerEntradas(std::string_view texto);
std::string TextoDosProdutos(const std::vector<ProdutoSemNota>& produtos);
std::vector<ProdutoSemNota> LerProdutos(std::string_view texto);
