$ Mass properties of a plate, a block and a tube on a point mass, in
$ millimetres, tonnes and seconds (RHO 8.0E-9 t/mm3). By hand:
$   plate CQUAD4 10: 100 x 50 x 2 mm3 = 10000 mm3 -> 8.0E-5 t at (50,25,0)
$     (grid 4 is placed through the cylindrical system 5: R 50, 90 deg)
$   block CHEXA 20: 10 x 10 x 10 mm3 = 1000 mm3 -> 8.0E-6 t at (5,5,15)
$   tube CBAR 30: 100 mm of pi (5^2 - 4^2) = 28.274334 mm2
$     -> 2.2619467E-5 t at (50,0,0)
$   CBAR 31: a HAT section, not counted (said)
$   the point mass, element 99: 1.0 t at (50,25,-100), linked by an RBE2
$   total 1.0001106195 t; the rest 1.106195E-4 t; ratio 9040.0 (a warning)
$   centre of gravity: x (4.0E-3 + 4.0E-5 + 1.1309734E-3 + 50) / M
$     = 49.99964 ...; y (2.0E-3 + 4.0E-5 + 25) / M = 24.99927 ...;
$     z (1.2E-4 - 100) / M = -99.98882 ...
SOL 111
CEND
BEGIN BULK
CORD2C         5              0.      0.      0.      0.      0.      1.+
+             1.      0.      0.
GRID           1              0.      0.      0.
GRID           2            100.      0.      0.
GRID           3            100.     50.      0.
GRID           4       5     50.     90.      0.
CQUAD4        10       1       1       2       3       4
PSHELL         1       7      2.
MAT1           7   2.1+5              .3   8.0-9
GRID          11              0.      0.     10.
GRID          12             10.      0.     10.
GRID          13             10.     10.     10.
GRID          14              0.     10.     10.
GRID          15              0.      0.     20.
GRID          16             10.      0.     20.
GRID          17             10.     10.     20.
GRID          18              0.     10.     20.
CHEXA         20       2      11      12      13      14      15      16+
+             17      18
PSOLID         2       7
CBAR          30       3       1       2      0.      0.      1.
PBARL          3       7            TUBE
              5.      4.
CBAR          31       4       2       3      0.      0.      1.
PBARL          4       7             HAT
              5.      .5      2.      1.
GRID         900             50.     25.   -100.
CONM2         99     900       0      1.
RBE2          98     900  123456       1
ENDDATA
