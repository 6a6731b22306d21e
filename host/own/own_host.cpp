// Our own host: just enough of a MATLAB-like array model to run the modules'
// entry points from C++.  Ownership follows the host's rules: a cell or struct
// owns what is stored in it, mxSetField/mxSetCell do not free the value they
// replace, and errors unwind as C++ exceptions (HostError).
#include "own_host.h"

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct own_host_array {
  mxClassID cls = mxDOUBLE_CLASS;
  bool complex = false;
  std::vector<size_t> dims{0, 0};
  std::vector<double> re, im;      // double arrays
  std::vector<mxArray*> cells;     // cell arrays, numel entries
  std::vector<std::string> names;  // struct field names
  std::vector<mxArray*> fields;    // struct values, element e field f at e*nf+f
  std::string chars;               // char arrays

  size_t numel() const {
    size_t n = 1;
    for (size_t d : dims) n *= d;
    return n;
  }
};

namespace {
// Several threads may drive entry points at once (the Python package releases
// its interpreter lock during a call): the counters are shared and atomic, and
// printed text belongs to the thread whose call printed it.
std::atomic<long> g_live_arrays{0};
std::atomic<long> g_live_blocks{0};
thread_local std::string g_printed;

mxArray* new_array(mxClassID cls, std::vector<size_t> dims) {
  while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
  if (dims.size() < 2) dims.resize(2, 1);
  auto* a = new own_host_array;
  a->cls = cls;
  a->dims = std::move(dims);
  ++g_live_arrays;
  return a;
}

int field_index(const mxArray* s, const char* name) {
  for (size_t f = 0; f < s->names.size(); ++f)
    if (s->names[f] == name) return static_cast<int>(f);
  return -1;
}
}  // namespace

extern "C" {

mxArray* mxGetField(const mxArray* s, mwIndex index, const char* name) {
  if (!s || s->cls != mxSTRUCT_CLASS || index >= s->numel()) return nullptr;
  int f = field_index(s, name);
  return f < 0 ? nullptr : s->fields[index * s->names.size() + f];
}

double* mxGetPr(const mxArray* a) {
  if (a->cls != mxDOUBLE_CLASS || a->re.empty()) return nullptr;
  return const_cast<double*>(a->re.data());
}

double mxGetScalar(const mxArray* a) {
  if (a->cls == mxDOUBLE_CLASS && !a->re.empty()) return a->re[0];
  if (a->cls == mxCHAR_CLASS && !a->chars.empty()) return static_cast<unsigned char>(a->chars[0]);
  return 0.0;
}

size_t mxGetM(const mxArray* a) { return a->dims[0]; }
size_t mxGetN(const mxArray* a) {
  size_t n = 1;
  for (size_t d = 1; d < a->dims.size(); ++d) n *= a->dims[d];
  return n;
}
size_t mxGetNumberOfElements(const mxArray* a) { return a->numel(); }
mwSize mxGetNumberOfDimensions(const mxArray* a) { return a->dims.size(); }
const mwSize* mxGetDimensions(const mxArray* a) { return a->dims.data(); }
int mxIsStruct(const mxArray* a) { return a->cls == mxSTRUCT_CLASS; }
int mxIsCell(const mxArray* a) { return a->cls == mxCELL_CLASS; }
int mxIsDouble(const mxArray* a) { return a->cls == mxDOUBLE_CLASS; }
int mxIsComplex(const mxArray* a) { return a->complex; }
int mxIsSparse(const mxArray*) { return 0; }
int mxIsChar(const mxArray* a) { return a->cls == mxCHAR_CLASS; }

int mxGetString(const mxArray* a, char* buf, mwSize buflen) {
  if (buflen == 0) return 1;
  if (a == nullptr || a->cls != mxCHAR_CLASS) {
    buf[0] = '\0';
    return 1;
  }
  const size_t n = a->chars.size() < buflen - 1 ? a->chars.size() : buflen - 1;
  for (size_t i = 0; i < n; ++i) buf[i] = a->chars[i];
  buf[n] = '\0';
  return n == a->chars.size() ? 0 : 1;
}
int mxIsNaN(double v) { return std::isnan(v); }

mxArray* mxGetCell(const mxArray* c, mwIndex i) {
  if (c->cls != mxCELL_CLASS || i >= c->cells.size()) return nullptr;
  return c->cells[i];
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag) {
  mxArray* a = new_array(mxDOUBLE_CLASS, {m, n});
  a->re.assign(m * n, 0.0);
  if (flag == mxCOMPLEX) {
    a->complex = true;
    a->im.assign(m * n, 0.0);
  }
  return a;
}

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID cls, mxComplexity flag) {
  if (cls != mxDOUBLE_CLASS) throw std::logic_error("own host: only double arrays are supported");
  mxArray* a = new_array(mxDOUBLE_CLASS, std::vector<size_t>(dims, dims + ndim));
  a->re.assign(a->numel(), 0.0);
  if (flag == mxCOMPLEX) {
    a->complex = true;
    a->im.assign(a->numel(), 0.0);
  }
  return a;
}

mxArray* mxCreateDoubleScalar(double v) {
  mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
  a->re[0] = v;
  return a;
}

mxArray* mxCreateCellMatrix(mwSize m, mwSize n) {
  mxArray* a = new_array(mxCELL_CLASS, {m, n});
  a->cells.assign(m * n, nullptr);
  return a;
}

void mxSetCell(mxArray* c, mwIndex i, mxArray* value) {
  if (c->cls != mxCELL_CLASS || i >= c->cells.size()) throw std::logic_error("own host: bad mxSetCell");
  c->cells[i] = value;  // the previous value is not freed, as on the real host
}

int mxAddField(mxArray* s, const char* name) {
  if (s->cls != mxSTRUCT_CLASS) return -1;
  int f = field_index(s, name);
  if (f >= 0) return f;
  size_t nf = s->names.size(), ne = s->numel();
  std::vector<mxArray*> grown(ne * (nf + 1), nullptr);
  for (size_t e = 0; e < ne; ++e)
    for (size_t k = 0; k < nf; ++k) grown[e * (nf + 1) + k] = s->fields[e * nf + k];
  s->fields.swap(grown);
  s->names.emplace_back(name);
  return static_cast<int>(nf);
}

void mxSetField(mxArray* s, mwIndex index, const char* name, mxArray* value) {
  int f = s->cls == mxSTRUCT_CLASS ? field_index(s, name) : -1;
  if (f < 0 || index >= s->numel()) throw std::logic_error("own host: mxSetField on a missing field");
  s->fields[index * s->names.size() + f] = value;  // previous value not freed
}

mxArray* mxDuplicateArray(const mxArray* a) {
  auto* d = new own_host_array(*a);
  ++g_live_arrays;
  for (auto& c : d->cells)
    if (c) c = mxDuplicateArray(c);
  for (auto& v : d->fields)
    if (v) v = mxDuplicateArray(v);
  return d;
}

void mxDestroyArray(mxArray* a) {
  if (!a) return;
  for (mxArray* c : a->cells) mxDestroyArray(c);
  for (mxArray* v : a->fields) mxDestroyArray(v);
  --g_live_arrays;
  delete a;
}

void* mxMalloc(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) mexErrMsgIdAndTxt("MATLAB:nomem", "Out of memory.");
  ++g_live_blocks;
  return p;
}

void* mxCalloc(size_t n, size_t size) {
  void* p = std::calloc(n ? n : 1, size ? size : 1);
  if (!p) mexErrMsgIdAndTxt("MATLAB:nomem", "Out of memory.");
  ++g_live_blocks;
  return p;
}

void mxFree(void* p) {
  if (!p) return;
  --g_live_blocks;
  std::free(p);
}

static std::string format(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  return out;
}

int mexPrintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = format(fmt, args);
  va_end(args);
  g_printed += s;
  return static_cast<int>(s.size());
}

void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...) noexcept(false) {
  va_list args;
  va_start(args, fmt);
  std::string s = format(fmt, args);
  va_end(args);
  throw own_host::HostError(id ? id : "", s);
}

void mexErrMsgTxt(const char* text) noexcept(false) { throw own_host::HostError("", text ? text : ""); }

}  // extern "C"

namespace own_host {

mxArray* matrix(size_t m, size_t n, const std::vector<double>& values) {
  mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
  for (size_t i = 0; i < values.size() && i < a->re.size(); ++i) a->re[i] = values[i];
  return a;
}

mxArray* row(const std::vector<double>& v) { return matrix(1, v.size(), v); }
mxArray* scalar(double v) { return mxCreateDoubleScalar(v); }

mxArray* text(const std::string& s) {
  mxArray* a = new_array(mxCHAR_CLASS, {1, s.size()});
  a->chars = s;
  return a;
}

mxArray* complex_matrix(size_t m, size_t n) { return mxCreateDoubleMatrix(m, n, mxCOMPLEX); }

mxArray* cell_row(const std::vector<mxArray*>& items) {
  mxArray* c = mxCreateCellMatrix(1, items.size());
  for (size_t i = 0; i < items.size(); ++i) c->cells[i] = items[i];
  return c;
}

mxArray* empty_struct() { return new_array(mxSTRUCT_CLASS, {1, 1}); }

mxArray* struct_array(const mxArray* element, const std::vector<size_t>& dims) {
  mxArray* a = new_array(mxSTRUCT_CLASS, dims);
  a->names = element->names;
  for (size_t e = 0; e < a->numel(); ++e)
    for (mxArray* v : element->fields) a->fields.push_back(v ? mxDuplicateArray(v) : nullptr);
  return a;
}

void set_field(mxArray* s, const std::string& name, mxArray* value) {
  int f = mxAddField(s, name.c_str());
  mxArray*& slot = s->fields[f];
  mxDestroyArray(slot);
  slot = value;
}

void remove_field(mxArray* s, const std::string& name) {
  int f = field_index(s, name.c_str());
  if (f < 0) return;
  size_t nf = s->names.size(), ne = s->numel();
  std::vector<mxArray*> kept;
  for (size_t e = 0; e < ne; ++e)
    for (size_t k = 0; k < nf; ++k) {
      if (static_cast<int>(k) == f)
        mxDestroyArray(s->fields[e * nf + k]);
      else
        kept.push_back(s->fields[e * nf + k]);
    }
  s->fields.swap(kept);
  s->names.erase(s->names.begin() + f);
}

std::vector<double> values(const mxArray* a) { return a->re; }

double* imaginary(const mxArray* a) {
  return a->complex ? const_cast<double*>(a->im.data()) : nullptr;
}

std::string text_of(const mxArray* a) { return a->chars; }

std::vector<std::string> field_names(const mxArray* s) { return s->names; }

long live_arrays() { return g_live_arrays; }
long live_blocks() { return g_live_blocks; }

std::string take_printed() {
  std::string s;
  s.swap(g_printed);
  return s;
}

}  // namespace own_host
