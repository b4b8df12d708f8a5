-- Neovim's built-in client against torvex --lsp, headless: the findings
-- of workspace/ on their lines, an edit that mends one, and go to
-- definition from an element's grid point into the included file.
-- Run by editors.sh: nvim --headless --clean -u NONE -c "luafile neovim.lua"
-- with TORVEX (the program) and WORKSPACE (a copy of workspace/) set.
local program = os.getenv("TORVEX")
local root = os.getenv("WORKSPACE")
local failures = 0

local function check(ok, what)
  io.stdout:write((ok and "ok:   " or "FAIL: ") .. what .. "\n")
  if not ok then failures = failures + 1 end
end

local function finish()
  io.stdout:flush()
  vim.cmd(failures == 0 and "qall!" or "cquit! 1")
end

-- Works on Neovim 0.7 (Debian bookworm) and later.
local client = vim.lsp.start_client({
  name = "torvex",
  cmd = { program, "--lsp" },
  root_dir = root,
})
check(client ~= nil, "the server started")

vim.cmd("edit " .. root .. "/plate.nas")
local plate = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(plate, client)

local function codes_on(buffer, line)
  local found = {}
  for _, d in ipairs(vim.diagnostic.get(buffer, { lnum = line })) do
    table.insert(found, d.code or (d.user_data and d.user_data.lsp and d.user_data.lsp.code))
  end
  return table.concat(found, ",")
end

local function diagnostics_of(path)
  return vim.diagnostic.get(vim.fn.bufadd(path))
end

-- plate.nas line 6 (5 from 0): CQUAD4 10 names grid 9, which nothing defines.
check(vim.wait(20000, function() return codes_on(plate, 5) == "U001" end, 50),
      "U001 on plate.nas line 6, got '" .. codes_on(plate, 5) .. "'")
-- The included file's duplicate, on its own file: line 5 (4 from 0).
local grids = root .. "/inc/grids.inc"
check(vim.wait(20000, function()
  for _, d in ipairs(diagnostics_of(grids)) do
    if d.lnum == 4 then return true end
  end
  return false
end, 50), "D002 on inc/grids.inc line 5")

-- Mend it: grid 9 becomes 4, an incremental change of one field.
vim.api.nvim_buf_set_text(plate, 5, 48, 5, 49, { "4" })
check(vim.wait(20000, function() return codes_on(plate, 5) == "" end, 50),
      "the U001 is gone after the edit, got '" .. codes_on(plate, 5) .. "'")

-- Go to definition on G2 = 2 (column 33): GRID 2 in inc/grids.inc line 3.
vim.api.nvim_win_set_cursor(0, { 6, 32 })
local answers = vim.lsp.buf_request_sync(plate, "textDocument/definition",
                                         vim.lsp.util.make_position_params(), 20000)
local location
for _, answer in pairs(answers or {}) do
  if answer.result and answer.result[1] then location = answer.result[1] end
end
check(location ~= nil, "a definition came back")
if location then
  vim.lsp.util.jump_to_location(location, "utf-16")
  local name = vim.api.nvim_buf_get_name(0)
  local row = vim.api.nvim_win_get_cursor(0)[1]
  check(name:sub(-#"inc/grids.inc") == "inc/grids.inc" and row == 3,
        "landed on " .. name .. " line " .. row .. ", the GRID 2 line of inc/grids.inc")
  check(vim.api.nvim_get_current_line():sub(1, 9) == "GRID    2", "the line is GRID 2")
end

vim.lsp.stop_client(client)
finish()
