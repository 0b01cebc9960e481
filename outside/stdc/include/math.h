/* The library's math.h, and the long double functions it declares only
 * where long double is double: here they are the x87 extended-precision
 * ones (built from musl). */
#include_next <math.h>

#ifndef NORVANE_STDC_MATH_H
#define NORVANE_STDC_MATH_H
/* log2 is a function (musl's, exact to the last bit in nearly all cases),
 * not the library's macro log(x) / ln 2. */
#undef log2
#ifdef __cplusplus
extern "C" {
#endif
/* Returns a pointer to the sign store: compat.h turns __signgam into (*__signgam()), so lgammal
   writes its sign through this pointer. */
int *__signgam (void);
int ilogbl (long double);
long double acoshl (long double);
long double acosl (long double);
long double asinhl (long double);
long double asinl (long double);
long double atan2l (long double, long double);
long double atanhl (long double);
long double atanl (long double);
long double cbrtl (long double);
long double ceill (long double);
long double copysignl (long double, long double);
long double coshl (long double);
long double cosl (long double);
long double erfcl (long double);
long double erfl (long double);
long double exp2l (long double);
long double expl (long double);
long double expm1l (long double);
long double fabsl (long double);
long double fdiml (long double, long double);
long double floorl (long double);
long double fmal (long double, long double, long double);
long double fmaxl (long double, long double);
long double fminl (long double, long double);
long double fmodl (long double, long double);
/* Returns the fraction in [0.5, 1) and writes the power of two through the int pointer; 8.0L gives
   0.5 with exponent 4. */
long double frexpl (long double, int *);
long double hypotl (long double, long double);
long double ldexpl (long double, int);
long double lgammal (long double);
long double log10l (long double);
long double log1pl (long double);
/* This is a real function; the file's #undef log2 removes the macro only for the double name. */
long double log2l (long double);
long double logbl (long double);
long double logl (long double);
/* Returns the fractional part and stores the integral part through the pointer, both with the sign
   of the argument. */
long double modfl (long double, long double *);
long double nanl (const char *);
long double nearbyintl (long double);
long double nextafterl (long double, long double);
/* When the second argument is long double as well, this matches nextafterl. */
long double nexttowardl (long double, long double);
long double powl (long double, long double);
long double remainderl (long double, long double);
/* Writes at least the low bits of the quotient, with its sign, through the int pointer, along with
   returning the remainder. */
long double remquol (long double, long double, int *);
long double rintl (long double);
long double roundl (long double);
/* Same scaling as scalbnl, with a long exponent in place of an int. */
long double scalblnl (long double, long);
long double scalbnl (long double, int);
long double sinhl (long double);
long double sinl (long double);
long double sqrtl (long double);
long double tanhl (long double);
long double tanl (long double);
long double tgammal (long double);
long double truncl (long double);
/* Rounds in the current rounding mode, not half away from zero as lroundl does. */
long int lrintl (long double);
long long int llrintl (long double);
long long int llroundl (long double);
long lroundl (long double);
/* Writes the sine to the first pointer and the cosine to the second. */
void sincosl (long double, long double *, long double *);
/* Ten to the power x. */
long double exp10l(long double);
#ifdef __cplusplus
}
#endif
#endif
