/* Our own stand-in for the host's extension-module interface.
 *
 * It declares the subset of the MEX/MX C API that the modules use, with the
 * standard names and argument types, so the same glue compiles against this
 * header (C++ tests and fuzzers), against GNU Octave's mex.h and against
 * MATLAB's.  The implementation is own_host.cpp; test-side helpers are in
 * own_host.h.  Errors raised through mexErrMsgIdAndTxt/mexErrMsgTxt throw
 * own_host::HostError and never return. */
#ifndef LINK_TOOLKIT_OWN_MEX_H
#define LINK_TOOLKIT_OWN_MEX_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct own_host_array mxArray;
typedef size_t mwSize;
typedef size_t mwIndex;
typedef ptrdiff_t mwSignedIndex;

typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX } mxComplexity;

/* Entry point that every module defines. */
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

/* Access. */
mxArray *mxGetField(const mxArray *s, mwIndex index, const char *name);
double *mxGetPr(const mxArray *a);
double mxGetScalar(const mxArray *a);
size_t mxGetM(const mxArray *a);
size_t mxGetN(const mxArray *a);
size_t mxGetNumberOfElements(const mxArray *a);
mwSize mxGetNumberOfDimensions(const mxArray *a);
const mwSize *mxGetDimensions(const mxArray *a);
int mxIsStruct(const mxArray *a);
int mxIsCell(const mxArray *a);
int mxIsDouble(const mxArray *a);
int mxIsComplex(const mxArray *a);
int mxIsSparse(const mxArray *a);
int mxIsChar(const mxArray *a);
int mxIsNaN(double v);
mxArray *mxGetCell(const mxArray *c, mwIndex i);
/* The characters of a char array into buf (buflen bytes with the
 * terminating zero): 0 when they fit, 1 otherwise (buf then holds what fits). */
int mxGetString(const mxArray *a, char *buf, mwSize buflen);

/* Creation and ownership. */
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID cls, mxComplexity flag);
mxArray *mxCreateDoubleScalar(double v);
mxArray *mxCreateCellMatrix(mwSize m, mwSize n);
void mxSetCell(mxArray *c, mwIndex i, mxArray *value);
int mxAddField(mxArray *s, const char *name);
void mxSetField(mxArray *s, mwIndex index, const char *name, mxArray *value);
mxArray *mxDuplicateArray(const mxArray *a);
void mxDestroyArray(mxArray *a);
void *mxMalloc(size_t n);
void *mxCalloc(size_t n, size_t size);
void mxFree(void *p);

/* Messages and errors. */
int mexPrintf(const char *fmt, ...);
void mexErrMsgIdAndTxt(const char *id, const char *fmt, ...)
#ifdef __cplusplus
    noexcept(false)
#endif
        __attribute__((noreturn));
void mexErrMsgTxt(const char *text)
#ifdef __cplusplus
    noexcept(false)
#endif
        __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

#endif
