/*
 * Saves a test database to a file and restores it by running gbak as a child process. Both public
 * functions only build the argument list; Gbak adds the program name, runs it, waits for it, and
 * turns any failure into an exception carrying the captured output. Host and password come from
 * the database's own connection parameters.
 */
#include "tests/support/CopiaDeBanco.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace testsupport {

namespace {

    std::string Servidor(const TestDatabase& banco)
    {
        // The first "Server=" line wins; substr(7) drops that prefix.
        for (const std::string& linha : banco.params())
            if (linha.rfind("Server=", 0) == 0)
                return linha.substr(7);
        return "127.0.0.1";
    }

    // gbak with SYSDBA's password in its environment, never on a command line others can read.
    void Gbak(const TestDatabase& banco, std::vector<std::string> argumentos)
    {
        std::string senha;
        for (const std::string& linha : banco.params())
            if (linha.rfind("Password=", 0) == 0)
                senha = linha.substr(9);
        char saida[] = "/tmp/velmora-gbak-XXXXXX";
        // Output goes to a file, not a pipe, so gbak can't block on a full pipe while the parent
        // is in waitpid.
        const int fd = ::mkstemp(saida);
        if (fd < 0)
            throw std::runtime_error("mkstemp");
        argumentos.insert(argumentos.begin(), "gbak");
        // These pointers lead into the strings of argumentos, which must not change from here
        // until execvp.
        std::vector<char*> argv;
        for (auto& a : argumentos)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("ISC_USER", "SYSDBA", 1);
            ::setenv("ISC_PASSWORD", senha.c_str(), 1);
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::execvp("gbak", argv.data());
            ::_exit(127);
        }
        int status = 0;
        // A gbak that could not be started also lands here, through the child's exit code 127.
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::string texto;
            char b[512];
            ::lseek(fd, 0, SEEK_SET);
            // The child wrote through a duplicate of this descriptor, sharing its offset, hence
            // the rewind before reading.
            for (ssize_t n; (n = ::read(fd, b, sizeof b)) > 0;)
                texto.append(b, static_cast<std::size_t>(n));
            ::close(fd);
            ::unlink(saida);
            throw std::runtime_error("gbak falhou: " + texto);
        }
        ::close(fd);
        ::unlink(saida);
    }

} // namespace

void CopiarBanco(const TestDatabase& banco, const std::string& arquivo)
{
    Gbak(banco, {"-b", Servidor(banco) + "/3050:" + banco.path(), arquivo});
}

void RestaurarBanco(const TestDatabase& banco, const std::string& arquivo)
{
    // -rep overwrites the database already at that path.
    Gbak(banco, {"-rep", arquivo, Servidor(banco) + "/3050:" + banco.path()});
}

} // namespace testsupport
