// A run's state as its record keeps it: inputs, products, notes, and what follows from them.
#include "generation/EstadoDaGeracao.h"

#include <limits>
#include <stdexcept>

// Keeps the run's notes in the order they were added and works out everything else from that list
// on demand. No count or total is stored, so a changed situation shows in the next answer.
// Products never leave m_produtos: one counts as left as long as no note lists its code, so
// removing a note gives its products back.
EstadoDaGeracao::EstadoDaGeracao(EntradasGeracao entradas, std::string quando, std::vector<ProdutoSemNota> produtos)
    : m_entradas(std::move(entradas))
    , m_quando(std::move(quando))
    , m_produtos(std::move(produtos))
{
    m_entradas.produtos.reset();
}

// The reference points into m_notas, so it holds only until a note is added or removed.
NotaDoRegistro& EstadoDaGeracao::nota(int numero)
{
    for (auto& n : m_notas)
        if (n.numero == numero)
            return n;
    throw std::runtime_error("nota desconhecida");
}

void EstadoDaGeracao::notaEmAndamento(NotaDoRegistro nota)
{
    // Numbered from 1, with a number left for the note after it (proximaNota).
    if (nota.numero < 1 || nota.numero == std::numeric_limits<int>::max())
        throw std::runtime_error("número de nota inválido");
    m_notas.push_back(std::move(nota));
}

void EstadoDaGeracao::notaCadastrada(int numero)
{
    nota(numero).situacao = SituacaoNota::Cadastrada;
}

void EstadoDaGeracao::notaNaoCadastrada(int numero)
{
    NotaDoRegistro& n = nota(numero);
    // The note's distance from the start of the vector is its index: the third note gives begin()
    // + 2. After the erase, `n` must not be used.
    m_notas.erase(m_notas.begin() + (&n - m_notas.data()));
}

void EstadoDaGeracao::notaIncerta(int numero)
{
    nota(numero).situacao = SituacaoNota::Incerta;
}

void EstadoDaGeracao::soOperador(int numero)
{
    nota(numero).soOperador = true;
}

void EstadoDaGeracao::geracaoNoBanco(std::string chave)
{
    m_entradas.chave = std::move(chave);
    m_linhaPerdida = false;
}

void EstadoDaGeracao::semALinha()
{
    m_entradas.chave.clear();
    m_linhaPerdida = true;
}

std::vector<ProdutoSemNota> EstadoDaGeracao::produtosCom(
    const std::unordered_set<std::string>& codigos, bool dentre) const
{
    std::vector<ProdutoSemNota> v;
    // count() on a set is 0 or 1, so comparing with 1 keeps the listed codes and with 0 the
    // others.
    for (const auto& p : m_produtos)
        if (codigos.count(p.codigo) == (dentre ? 1u : 0u))
            v.push_back(p);
    return v;
}

std::vector<ProdutoSemNota> EstadoDaGeracao::restantes() const
{
    std::unordered_set<std::string> emNotas;
    // Notes of every situation count here: a product whose note may yet prove registered must not
    // go into a second one.
    for (const auto& n : m_notas)
        emNotas.insert(n.produtos.begin(), n.produtos.end());
    return produtosCom(emNotas, false);
}

std::size_t EstadoDaGeracao::produtosEmNotas() const
{
    std::size_t total = 0;
    for (const auto& n : m_notas)
        if (n.situacao == SituacaoNota::Cadastrada)
            total += n.produtos.size();
    return total;
}

std::size_t EstadoDaGeracao::notasCadastradas() const
{
    std::size_t total = 0;
    for (const auto& n : m_notas)
        total += n.situacao == SituacaoNota::Cadastrada;
    return total;
}

Currency EstadoDaGeracao::totalCadastrado() const
{
    Currency total;
    for (const auto& n : m_notas)
        if (n.situacao == SituacaoNota::Cadastrada)
            total += n.total;
    return total;
}

std::vector<NotaDoRegistro> EstadoDaGeracao::pendentes() const
{
    std::vector<NotaDoRegistro> v;
    // Copies, which stay valid when a note is later removed.
    for (const auto& n : m_notas)
        if (n.situacao != SituacaoNota::Cadastrada)
            v.push_back(n);
    return v;
}

std::vector<ProdutoSemNota> EstadoDaGeracao::produtosDa(const NotaDoRegistro& nota) const
{
    return produtosCom({nota.produtos.begin(), nota.produtos.end()}, true);
}

EntradasGeracao EstadoDaGeracao::continuacao() const
{
    EntradasGeracao e = m_entradas;
    // An empty list, not an absent one: without a list the run would take every product.
    e.produtos.emplace();
    for (const auto& p : restantes())
        e.produtos->push_back(p.codigo);
    e.primeiraNota = proximaNota();
    return e;
}
