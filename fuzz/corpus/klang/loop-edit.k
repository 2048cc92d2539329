$n = 0
loop 3
  $n += 1
end
if $n == 3; $r = box 1 2 3 4; edit $r right=9; end
