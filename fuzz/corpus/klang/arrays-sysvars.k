$v[1] = 1; $v[2] = (2 * (3 + 4)); while $v[1] < 10; $v[1] += 1; if $v[1] == 5; break; end; end
@random = .5; $q = @random
