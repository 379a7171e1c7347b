-- A real editor as the client: starts velmir-lsp for one file, writes the
-- diagnostics it shows as LINE:COLUMN:CODE:MESSAGE lines (LINE and a byte
-- COLUMN from 1, as velmir-host counts them), then inserts a line through
-- the buffer API, writes them again and saves the edited text for the host.
-- Run by neovim_test.sh, which sets the environment read here.
local env = vim.env
local function fail(why)
  io.stderr:write("neovim_client.lua: " .. why .. "\n")
  vim.cmd("cquit 2")
end

local function shown(buffer)
  local lines = {}
  for _, d in ipairs(vim.diagnostic.get(buffer)) do
    local code = d.code or (d.user_data and d.user_data.lsp and d.user_data.lsp.code)
    table.insert(lines, string.format("%d:%d:%s:%s", d.lnum + 1, d.col + 1, tostring(code), d.message))
  end
  return lines
end

local function wait_for(buffer, count)
  local ok = vim.wait(5000, function() return #vim.diagnostic.get(buffer) == count end, 10)
  if not ok then fail("waited in vain for " .. count .. " diagnostics, have " .. #vim.diagnostic.get(buffer)) end
end

vim.cmd("edit " .. vim.fn.fnameescape(env.VELMIR_FILE))
local buffer = vim.api.nvim_get_current_buf()
local client = vim.lsp.start_client({
  name = "velmir",
  cmd = { env.VELMIR_LSP },
  root_dir = vim.fn.fnamemodify(env.VELMIR_FILE, ":h"),
  init_options = { rules = env.VELMIR_RULES, debounceMs = 0 },
})
if not client then fail("velmir-lsp did not start") end
vim.lsp.buf_attach_client(buffer, client)

wait_for(buffer, tonumber(env.VELMIR_EXPECTED_BEFORE))
vim.fn.writefile(shown(buffer), env.VELMIR_OUT .. "/before.txt")

-- One more hit, and every line after it moved down.
vim.api.nvim_buf_set_lines(buffer, 1, 1, false, { env.VELMIR_INSERTED })
wait_for(buffer, tonumber(env.VELMIR_EXPECTED_BEFORE) + 1)
vim.fn.writefile(shown(buffer), env.VELMIR_OUT .. "/after.txt")
vim.fn.writefile(vim.api.nvim_buf_get_lines(buffer, 0, -1, false), env.VELMIR_OUT .. "/edited.c")

vim.lsp.stop_client(client)
vim.cmd("qall!")
