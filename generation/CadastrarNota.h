#pragma once

#include "generation/Execucao.h"
#include "generation/Totais.h"
#include "items/Classificacao.h"
#include "platform/db/Value.h"

#include <functional>
#include <string>

namespace db {
class Query;
class StoredProc;
}

// What the registration takes from the window at the moment of the call. Texts are UTF-8 exactly as the boxes
// hold them: the masked ones with their punctuation and a blank in every unfilled position ("(  )    -    "
// for an untouched telephone), the memo with its lines joined by "\r\n".
struct DadosNota
{
    std::string EdtDestinatario;
    std::string EdtEndereco;
    std::string EdtNumero;
    std::string EdtComplemento;
    std::string EdtBairro;
    std::string EdtCidade;
    std::string EdtCodIBGE;
    std::string EdtEstado;
    std::string EdtCEP;
    std::string EdtCPFCNPJ;
    std::string EdtIE;
    std::string EdtTelefone;
    std::string EdtEmail;
    std::string Memo1;
    Perfil perfil = Perfil::Venda;
    db::Value codigoTipoNota; // CODIGO of the selected note type
    db::Value cfopMesmoEstado; // its CFOPMESMOESTADO, possibly NULL
    std::string regime; // SPEDREGIMETRIBUTARIO of the company defaults, possibly empty
    db::Date hoje;
    std::string descricaoTipoNota; // as the list names the note type, for the run's history
};

// The note's text boxes, each with the caption the operator knows it by: what a continuation must find as the
// interrupted run left it, and what the run's record keeps.
struct CampoDaNota
{
    const char* rotulo;
    std::string DadosNota::*texto;
};
inline constexpr CampoDaNota kCamposDaNota[] = {
    {"Nome/Razão Social", &DadosNota::EdtDestinatario},
    {"Endereço", &DadosNota::EdtEndereco},
    {"Número", &DadosNota::EdtNumero},
    {"Complemento", &DadosNota::EdtComplemento},
    {"Bairro", &DadosNota::EdtBairro},
    {"Cód.IBGE", &DadosNota::EdtCodIBGE},
    {"Cidade", &DadosNota::EdtCidade},
    {"Estado", &DadosNota::EdtEstado},
    {"CEP", &DadosNota::EdtCEP},
    {"CNPJ/CPF", &DadosNota::EdtCPFCNPJ},
    {"Insc.Estadual", &DadosNota::EdtIE},
    {"Telefone", &DadosNota::EdtTelefone},
    {"Email", &DadosNota::EdtEmail},
    {"Informações Adicionais", &DadosNota::Memo1},
};

// Registers one note from the pending items of the cash register: takes the totals, fills the procedure's
// parameters and runs it in the execution frame with execution and commit. Returns the frame's answer: false
// when the procedure or the commit failed (already shown through `mostrarMensagem` and rolled back).
// Not caught: errors of the totals query, of starting or preparing the call, and a number or IBGE code that
// does not convert to an integer (ConversionError).
bool CadastrarNota(db::StoredProc& ProcCadastraNota, db::Query& TBCalculaValores, const DadosNota& dados,
    const std::string& NumeroSerie, const std::function<void(const std::string&)>& mostrarMensagem);

// The same registration, with the frame's three outcomes: a connection lost during the call is not shown but
// answered with ConexaoPerdida and its text in `erro` (the note may or may not be registered).
DesfechoExecucao CadastrarNota(db::StoredProc& ProcCadastraNota, db::Query& TBCalculaValores, const DadosNota& dados,
    const std::string& NumeroSerie, const std::function<void(const std::string&)>& mostrarMensagem, std::string& erro);

// The same with the totals already taken, and work of the caller's (`antesDoCommit`) committed or rolled back
// with the note.
DesfechoExecucao CadastrarNota(db::StoredProc& ProcCadastraNota, const TTotaisNota& totais, const DadosNota& dados,
    const std::string& NumeroSerie, const std::function<void(const std::string&)>& mostrarMensagem, std::string& erro,
    const std::function<void()>& antesDoCommit);
