/*
 * Checks where the Firebird client library is looked for, that a copy beside the executable loads
 * and works, and what the error says when every place fails. The list from clientLibraryPlaces is
 * examined on its own, while the loading tests pass loadClientLibrary their own lists.
 */
#include "platform/db/ClientLibrary.h"
#include "platform/db/DbError.h"
#include "platform/os/Path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Windows only: there the client library is loaded at run time from the places below.

namespace {

TEST(ClientLibrary, PrimeiroAoLadoDoExecutavelPorUltimoOCaminhoDoSistema)
{
    const std::vector<std::string> lugares = db::clientLibraryPlaces();
    ASSERT_GE(lugares.size(), 2u);
    EXPECT_EQ(lugares.front(), os::executableFolder() + "fbclient.dll");
    // A bare file name leaves the search to the system, so it has to come after the explicit path.
    EXPECT_EQ(lugares.back(), "fbclient.dll");
}

TEST(ClientLibrary, CarregaADoLadoDoExecutavel)
{
    const db::ClientLibrary cliente = db::loadClientLibrary({os::executableFolder() + "fbclient.dll"});
    ASSERT_NE(cliente.master, nullptr);
    const unsigned char dois[] = {0x02, 0x01};
    // Calls into the loaded library: the bytes are read lowest first, so 02 01 gives 0x0102, or
    // 258.
    EXPECT_EQ(cliente.portableInteger(dois, 2), 0x0102);
}

// When no place gives the library, the error says so in Portuguese and names each place with what stopped it.
TEST(ClientLibrary, NenhumLugarServeENomeiaCadaUm)
{
    const std::string pasta = os::utf8FromPath(std::filesystem::temp_directory_path()) + "\\velmora-cliente-Ação\\";
    std::filesystem::create_directories(os::pathFromUtf8(pasta));
    // The temporary stream closes at the end of this statement, so the bogus file is complete
    // before loading is tried.
    std::ofstream(os::pathFromUtf8(pasta + "fbclient.dll")) << "não é uma DLL";
    // Three different failures: a missing file, a file that is not a library, and a name the
    // system search can't find.
    const std::vector<std::string> lugares {
        pasta + "nenhum\\fbclient.dll", pasta + "fbclient.dll", "velmora-sem-cliente.dll"};
    // Stays empty if nothing is thrown, which makes the text checks below fail.
    std::string texto;
    try {
        db::loadClientLibrary(lugares);
    } catch (const db::ClientLibraryMissing& erro) { // its own kind: the window shows it alone
        texto = erro.what();
    }
    std::filesystem::remove_all(os::pathFromUtf8(pasta));
    EXPECT_EQ(texto.rfind("A biblioteca cliente do Firebird (fbclient.dll) não foi encontrada.", 0), 0u) << texto;
    const std::string kEsperados[] = {
        "\n- " + pasta + "nenhum\\fbclient.dll: não existe",
        "\n- " + pasta
            + "fbclient.dll: não é uma biblioteca de 64 bits (erro 193); o Velmora precisa do cliente de 64 bits",
        "\n- no caminho de busca do sistema: não encontrada",
        "\nInstale o Velmora de novo (o instalador põe o fbclient.dll ao lado do velmora.exe), ou o cliente do "
        "Firebird de 64 bits, e abra o programa outra vez.",
    };
    std::size_t depois = 0;
    for (const auto& esperado : kEsperados) {
        const std::size_t onde = texto.find(esperado, depois);
        EXPECT_NE(onde, std::string::npos) << esperado << "\nem:\n" << texto;
        // The next search starts where this text was found, so the messages must appear in the
        // order of the places tried.
        depois = onde == std::string::npos ? depois : onde;
    }
}

} // namespace
