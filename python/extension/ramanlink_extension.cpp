// _ramanlink: calls a module's entry point from Python through our own host.
// The parameter dict becomes a host struct, the entry point runs with the
// interpreter lock released, and its outputs come back as Python values.
// Every check and message is the module's own: a host error is only mapped
// to the matching Python exception.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "host/resource_limits.h"
#include "own_host.h"
#include "python/extension/array_conversion.h"
#include "python/extension/entry_points.h"

namespace py = pybind11;

namespace {

const ramanlink::EntryPoint& find_entry(const std::string& module) {
  for (const ramanlink::EntryPoint& e : ramanlink::entry_points())
    if (module == e.name) return e;
  throw py::value_error("No module named '" + module + "' in this build.");
}

// A module's own fault, a refused resource request or a faulty link, each
// with the module's identifier in front of its message.
[[noreturn]] void raise_host_error(const std::string& module, const own_host::HostError& e) {
  std::string message = e.message;
  while (!message.empty() && message.back() == '\n') message.pop_back();
  const std::string text = (e.id.empty() ? module : e.id) + ": " + message;
  const std::string internal_suffix = ":internalError";
  const bool internal = e.id.size() >= internal_suffix.size() &&
                        e.id.compare(e.id.size() - internal_suffix.size(), internal_suffix.size(), internal_suffix) == 0;
  PyObject* type = internal ? PyExc_RuntimeError
                   : host::is_resource_refusal(e.message) ? PyExc_MemoryError
                                                           : PyExc_ValueError;
  PyErr_SetString(type, text.c_str());
  throw py::error_already_set();
}

py::list call(const std::string& module, py::handle link, int nargout) {
  const ramanlink::EntryPoint& entry = find_entry(module);
  if (nargout < 0) throw py::value_error("nargout must not be negative.");
  own_host::Array input = ramanlink::to_host(link, "");
  std::vector<mxArray*> plhs(static_cast<std::size_t>(nargout > 1 ? nargout : 1), nullptr);
  const mxArray* prhs[1] = {input.get()};

  std::optional<own_host::HostError> error;
  std::optional<std::string> fault;
  std::string printed;
  {
    py::gil_scoped_release unlocked;
    try {
      entry.call(nargout, plhs.data(), 1, prhs);
    } catch (const own_host::HostError& e) {
      error = e;
    } catch (const std::exception& e) {
      fault = e.what();
    }
    printed = own_host::take_printed();  // this thread's text only
  }
  std::vector<own_host::Array> outputs;
  for (mxArray* a : plhs) outputs.emplace_back(a);
  if (!printed.empty()) py::print(printed, py::arg("end") = "", py::arg("flush") = true);
  if (error) raise_host_error(module, *error);
  if (fault) throw std::runtime_error(module + ": host layer fault (" + *fault + ")");

  py::list results;
  for (std::size_t i = 0; i < plhs.size() && static_cast<int>(i) < (nargout > 1 ? nargout : 1); ++i)
    results.append(ramanlink::to_python(outputs[i].get(), false));
  return results;
}

std::vector<std::string> module_names() {
  std::vector<std::string> names;
  for (const ramanlink::EntryPoint& e : ramanlink::entry_points()) names.emplace_back(e.name);
  return names;
}

}  // namespace

PYBIND11_MODULE(_ramanlink, m) {
  m.doc() = "The toolkit's modules, called through its own host layer.";
  m.def("call", &call, py::arg("module"), py::arg("link"), py::arg("nargout") = 1,
        "Calls module `module` with the parameter dict `link`; returns its `nargout` outputs as a list.");
  m.def("modules", &module_names, "The modules this build holds.");
  m.def("live_arrays", &own_host::live_arrays, "Host arrays alive right now (leak checks).");
}
