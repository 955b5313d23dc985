-- Request mix of bench/load.sh for wrk: each connection walks the list of routes below, starting
-- at a place of its own, and every answer is counted by status. LOAD_YEAR is the fiscal year.
local year = "?exercicio=" .. os.getenv("LOAD_YEAR")
local paths = {
  "/api/vorn/ping",
  "/api/vorn/empenhos" .. year,
  "/api/vorn/empenhos/1" .. year,
  "/api/vorn/empenhos/1/liquidacoes/1/itens" .. year,
  "/api/vorn/contratos" .. year,
  "/api/vorn/pedidos" .. year,
  "/api/vorn/fornecedores/11144477735/validar" .. year,
  "/api/vorn/funcionarios/autorizados" .. year,
  "/api/vorn/abastecimentos/987.654.321-00" .. year,
  "/api/vorn/web/params" .. year,
  "/api/vorn/nowhere" .. year,
}
-- LOAD_PATHS (paths separated by ",", each followed by the year) replaces the list, to narrow a run.
if os.getenv("LOAD_PATHS") then
  paths = {}
  for path in string.gmatch(os.getenv("LOAD_PATHS"), "[^,]+") do table.insert(paths, path .. year) end
end
local headers = { Authorization = "Bearer load" }
local threads = {}

function setup(thread)
  table.insert(threads, thread)
  thread:set("first", #threads * 3)
end

local count = 0
function request()
  count = count + 1
  return wrk.format("GET", paths[(first + count) % #paths + 1], headers)
end

statuses = {}
failures = {}  -- answers 5xx by status and the start of their body
function response(status, _, body)
  statuses[status] = (statuses[status] or 0) + 1
  if status >= 500 then
    local key = status .. " " .. string.gsub(string.sub(body or "", 1, 120), "%d+", "N")
    failures[key] = (failures[key] or 0) + 1
  end
end

function done(summary, latency)
  local total, failed = {}, {}
  for _, thread in ipairs(threads) do
    for status, n in pairs(thread:get("statuses")) do total[status] = (total[status] or 0) + n end
    for key, n in pairs(thread:get("failures")) do failed[key] = (failed[key] or 0) + n end
  end
  for status, n in pairs(total) do io.write(string.format("status %d %d\n", status, n)) end
  for key, n in pairs(failed) do io.write(string.format("failed %d x %s\n", n, key)) end
  local e = summary.errors
  io.write(string.format("errors connect %d read %d write %d timeout %d\n", e.connect, e.read,
                         e.write, e.timeout))
  io.write(string.format("latency p50 %.1f ms p99 %.1f ms max %.1f ms\n",
                         latency:percentile(50) / 1000, latency:percentile(99) / 1000,
                         latency.max / 1000))
end
