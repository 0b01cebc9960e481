/* Floating-point digits for printf. The library's formatting converts every
 * value through long double, with an emulated extended-precision arithmetic
 * that is slow and gives only about 40 correct digits (%.60f of 0.1 ends in
 * zeros). A double (every value of %f, %e, %g) converts to long double and
 * back exactly, so its digits come from the library's exact double
 * conversion (_dtoa_r, same modes and result); a true long double (%Lf) is
 * rounded to double first. Defines both names of the library's object, so
 * that object never joins the link. */
#include <math.h>
#include <reent.h>

char* _dtoa_r(struct _reent* r, double d, int mode, int ndigits, int* decpt, int* sign, char** rve);

char* _ldtoa_r(struct _reent* r, long double d, int mode, int ndigits, int* decpt, int* sign, char** rve) {
    return _dtoa_r(r, (double)d, mode, ndigits, decpt, sign, rve);
}

/* 1 for a NaN, 2 for an infinity, 0 otherwise. */
int _ldcheck(long double* d) { return isnan(*d) ? 1 : isinf(*d) ? 2 : 0; }
