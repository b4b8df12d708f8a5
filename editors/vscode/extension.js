// Starts torvex --lsp for the decks the editor opens (language nastran):
// the client of vscode-languageclient does the rest.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate() {
  const command = vscode.workspace.getConfiguration('torvex').get('path') || 'torvex';
  client = new LanguageClient(
    'torvex',
    'torvex',
    { command, args: ['--lsp'] },
    { documentSelector: [{ scheme: 'file', language: 'nastran' }] });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
