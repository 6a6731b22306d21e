#include "python/extension/array_conversion.h"

#include <pybind11/numpy.h>

#include <complex>
#include <cstring>
#include <vector>

namespace py = pybind11;

namespace ramanlink {

namespace {

bool is_text(py::handle v) { return py::isinstance<py::str>(v); }

// A list is a cell row when an item cannot be part of a numeric array: an
// array, text, a dict, or a list that is itself a cell row or whose rows
// differ in length (NumPy cannot stack it).
bool is_cell_row(py::handle v);

bool is_sequence(py::handle v) { return py::isinstance<py::list>(v) || py::isinstance<py::tuple>(v); }

bool is_cell_item(py::handle item) {
  return py::isinstance<py::array>(item) || is_text(item) || py::isinstance<py::dict>(item) ||
         (is_sequence(item) && is_cell_row(item));
}

bool ragged(py::handle v) {
  // Nested lists of equal lengths at every level form an array.
  py::module_ np = py::module_::import("numpy");
  try {
    py::object a = np.attr("array")(v, py::arg("dtype") = np.attr("complex128"));
    (void)a;
    return false;
  } catch (const py::error_already_set&) {
    return true;
  }
}

bool is_cell_row(py::handle v) {
  for (py::handle item : v)
    if (is_cell_item(item)) return true;
  return ragged(v);
}

own_host::Array from_numpy(py::handle value, const std::string& where) {
  py::module_ np = py::module_::import("numpy");
  py::object a = np.attr("asarray")(value);
  const std::string kind = py::str(a.attr("dtype").attr("kind"));
  if (kind.size() != 1 || std::strchr("biufc", kind[0]) == nullptr)
    throw py::type_error("Field '" + where + "': cannot convert a value of type " +
                         std::string(py::str(a.attr("dtype"))) + " to a numeric array.");
  const bool complex = kind == "c";
  py::array arr = np.attr("asfortranarray")(a, py::arg("dtype") = complex ? np.attr("complex128") : np.attr("float64"));

  std::vector<mwSize> dims;
  if (arr.ndim() == 0) {
    dims = {1, 1};
  } else if (arr.ndim() == 1) {
    dims = {1, static_cast<mwSize>(arr.shape(0))};
  } else {
    for (py::ssize_t d = 0; d < arr.ndim(); ++d) dims.push_back(static_cast<mwSize>(arr.shape(d)));
  }
  own_host::Array out(mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, complex ? mxCOMPLEX : mxREAL));
  const std::size_t n = static_cast<std::size_t>(arr.size());
  if (n == 0) return out;
  if (complex) {
    // Our host keeps the real and imaginary parts apart, as MATLAB's
    // separate-complex API does.
    const auto* z = static_cast<const std::complex<double>*>(arr.data());
    double* re = mxGetPr(out.get());
    double* im = own_host::imaginary(out.get());
    for (std::size_t i = 0; i < n; ++i) {
      re[i] = z[i].real();
      im[i] = z[i].imag();
    }
  } else {
    std::memcpy(mxGetPr(out.get()), arr.data(), n * sizeof(double));
  }
  return out;
}

own_host::Array from_dict(py::handle value, const std::string& where) {
  own_host::Array s(own_host::empty_struct());
  for (auto item : py::reinterpret_borrow<py::dict>(value)) {
    if (!is_text(item.first))
      throw py::type_error("Field names must be strings" + (where.empty() ? std::string() : " (in '" + where + "')") +
                           ".");
    const std::string name = py::str(item.first);
    own_host::Array field = to_host(item.second, where.empty() ? name : where + "." + name);
    own_host::set_field(s.get(), name, field.release());
  }
  return s;
}

own_host::Array from_cell_row(py::handle value, const std::string& where) {
  std::vector<own_host::Array> items;
  std::size_t k = 0;
  for (py::handle item : value) items.push_back(to_host(item, where + "{" + std::to_string(++k) + "}"));
  std::vector<mxArray*> raw;
  for (auto& a : items) raw.push_back(a.release());
  return own_host::Array(own_host::cell_row(raw));
}

py::object double_array(const mxArray* a, bool scalars_as_float) {
  const mwSize nd = mxGetNumberOfDimensions(a);
  const mwSize* dims = mxGetDimensions(a);
  std::vector<py::ssize_t> shape(dims, dims + nd);
  const std::size_t n = mxGetNumberOfElements(a);
  const double* re = mxGetPr(a);
  if (mxIsComplex(a)) {
    const double* im = own_host::imaginary(a);
    py::array_t<std::complex<double>, py::array::f_style> out(shape);
    auto* z = out.mutable_data();
    for (std::size_t i = 0; i < n; ++i) z[i] = {re[i], im[i]};
    if (scalars_as_float && n == 1 && nd == 2) return py::cast(z[0]);
    return std::move(out);
  }
  if (scalars_as_float && n == 1 && nd == 2) return py::float_(re[0]);
  py::array_t<double, py::array::f_style> out(shape);
  if (n) std::memcpy(out.mutable_data(), re, n * sizeof(double));
  return std::move(out);
}

}  // namespace

own_host::Array to_host(py::handle value, const std::string& where) {
  if (value.is_none()) return own_host::Array(mxCreateDoubleMatrix(0, 0, mxREAL));
  if (is_text(value)) return own_host::Array(own_host::text(py::str(value)));
  if (py::isinstance<py::dict>(value)) return from_dict(value, where);
  if (is_sequence(value) && is_cell_row(value)) return from_cell_row(value, where);
  return from_numpy(value, where);
}

py::object to_python(const mxArray* a, bool scalars_as_float) {
  if (a == nullptr) return py::none();
  if (mxIsChar(a)) return py::str(own_host::text_of(a));
  if (mxIsCell(a)) {
    py::list items;
    for (std::size_t i = 0; i < mxGetNumberOfElements(a); ++i) items.append(to_python(mxGetCell(a, i), false));
    return std::move(items);
  }
  if (mxIsStruct(a)) {
    py::list elements;
    for (std::size_t e = 0; e < mxGetNumberOfElements(a); ++e) {
      py::dict d;
      for (const std::string& name : own_host::field_names(a))
        d[py::str(name)] = to_python(mxGetField(a, e, name.c_str()), true);
      elements.append(d);
    }
    if (elements.size() == 1) return elements[0];
    return std::move(elements);
  }
  if (mxIsDouble(a)) return double_array(a, scalars_as_float);
  throw std::runtime_error("the module returned an array of a class the package cannot convert");
}

}  // namespace ramanlink
