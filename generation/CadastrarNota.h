#pragma once
// The registration call: one note from the pending items, its parameters filled from the note's data and totals.

#include "generation/Destinatario.h"
#include "generation/Execucao.h"
#include "generation/Totais.h"
#include "items/Classificacao.h"
#include "platform/db/Value.h"

#include <functional>
#include <string>
#include <string_view>

namespace db {
class Query;
class StoredProc;
}

// What the registration takes from the window at the moment of the call. Texts are UTF-8 exactly as the boxes
// hold them: the masked ones with their punctuation and a blank in every unfilled position ("(  )    -    "
// for an untouched telephone), the additional information with the memo's lines joined by "\r\n".
struct DadosNota
{
    std::string destinatario;
    std::string endereco;
    std::string numero;
    std::string complemento;
    std::string bairro;
    std::string cidade;
    std::string codigoIbge;
    std::string estado;
    std::string cep;
    std::string cpfCnpj;
    std::string inscricaoEstadual;
    std::string telefone;
    std::string email;
    std::string informacoesAdicionais;
    Perfil perfil = Perfil::Venda;
    db::Value codigoTipoNota; // CODIGO of the selected note type
    db::Value cfopMesmoEstado; // its CFOPMESMOESTADO, possibly NULL
    std::string regime; // SPEDREGIMETRIBUTARIO of the company defaults, possibly empty
    db::Date hoje;
    std::string descricaoTipoNota; // as the list names the note type, for the run's history
};

// The recipient's fields of the note, as its checks read them.
CamposDestinatario CamposDoDestinatario(const DadosNota& nota);

// The note's text boxes, each with the caption the operator knows it by: what a continuation must find as the
// interrupted run left it, and what the run's record keeps.
struct CampoDaNota
{
    const char* rotulo;
    std::string DadosNota::*texto;
};
inline constexpr CampoDaNota kCamposDaNota[] = {
    {"Nome/Razão Social", &DadosNota::destinatario},
    {"Endereço", &DadosNota::endereco},
    {"Número", &DadosNota::numero},
    {"Complemento", &DadosNota::complemento},
    {"Bairro", &DadosNota::bairro},
    {"Cód.IBGE", &DadosNota::codigoIbge},
    {"Cidade", &DadosNota::cidade},
    {"Estado", &DadosNota::estado},
    {"CEP", &DadosNota::cep},
    {"CNPJ/CPF", &DadosNota::cpfCnpj},
    {"Insc.Estadual", &DadosNota::inscricaoEstadual},
    {"Telefone", &DadosNota::telefone},
    {"Email", &DadosNota::email},
    {"Informações Adicionais", &DadosNota::informacoesAdicionais},
};

// The note's additional information keeps the memo's lines, separated the Windows way: each line break of the
// memo's text ("\n") is "\r\n" in the note; and back, for the memo.
std::string InformacoesDoMemo(std::string_view memo);
std::string MemoDasInformacoes(std::string_view informacoes);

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
// with the note. With `executar` false the frame does not call the procedure: `antesDoCommit` calls it, with the
// parameters as filled here.
DesfechoExecucao CadastrarNota(db::StoredProc& ProcCadastraNota, const TTotaisNota& totais, const DadosNota& dados,
    const std::string& NumeroSerie, const std::function<void(const std::string&)>& mostrarMensagem, std::string& erro,
    const std::function<void()>& antesDoCommit, bool executar = true);
