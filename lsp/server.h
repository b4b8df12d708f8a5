// torvex --lsp: the language server. Messages come from standard input
// and go to standard output; nothing else is written there.
#ifndef TORVEX_LSP_SERVER_H_
#define TORVEX_LSP_SERVER_H_

namespace torvex::lsp {

/// Serves the client on standard input and output until an exit
/// notification (status 0 after a shutdown request, else 1) or the end of
/// the input (likewise). program: the program's path as started, to find
/// the rules' pages beside it.
int run_server(const char* program);

}  // namespace torvex::lsp

#endif  // TORVEX_LSP_SERVER_H_
