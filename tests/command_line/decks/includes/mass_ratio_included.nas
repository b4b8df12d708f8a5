$ The point mass of mass_ratio.nas, 1.0E+4 on a rod of mass 1.0, in an
$ included file: the ratio's warning stands at its CONM2 there.
SOL 112
CEND
BEGIN BULK
GRID           1              0.      0.      0.
GRID           2              2.      0.      0.
CROD           1       1       1       2
PROD           1       1      .5
MAT1           1    1.+7              .3      1.
INCLUDE 'masses/point_mass.bdf'
RBE2           3       2     123       1
ENDDATA
